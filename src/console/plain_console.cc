#include "console/plain_console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace tavik {
namespace {

constexpr char kLineFeed = '\n';
constexpr unsigned char kEnter = 13;

// Text from files and names must not drive a terminal that the output ends
// up on: control bytes other than TAB, and DEL, are shown as '?'.
bool IsShownAsIs(unsigned char c) { return c == '\t' || (c >= 32 && c != 127); }

}  // namespace

PlainConsole::PlainConsole(int outFd, int errorFd, SignalPoll pendingSignal)
    : out_{outFd}, error_{errorFd}, pendingSignal_(std::move(pendingSignal)) {}

void PlainConsole::Emit(Stream& stream, std::string_view bytes) {
  // A stream that cannot be written (a closed pipe) loses its lines; the
  // command still runs to its end and reports through its exit status.
  while (!bytes.empty()) {
    const ssize_t n = write(stream.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PlainConsole::Write(std::string_view text) {
  if (text.empty()) return;
  CheckSignals();
  if (Muted()) return;
  std::string shown(text);
  for (char& c : shown) {
    if (!IsShownAsIs(static_cast<unsigned char>(c))) c = '?';
  }
  Stream& stream = Current();
  Emit(stream, shown);
  stream.atLineStart = false;
}

void PlainConsole::LineEnd() {
  CheckSignals();
  if (Muted()) return;
  Stream& stream = Current();
  if (stream.atLineStart) {
    if (!stream.wroteLine || stream.lastLineEmpty) return;
    stream.lastLineEmpty = true;
  } else {
    stream.wroteLine = true;
    stream.lastLineEmpty = false;
  }
  Emit(stream, std::string_view(&kLineFeed, 1));
  stream.atLineStart = true;
}

void PlainConsole::CloseLine(Stream& stream) {
  if (stream.atLineStart) return;
  Emit(stream, std::string_view(&kLineFeed, 1));
  stream.atLineStart = true;
  stream.wroteLine = true;
  stream.lastLineEmpty = false;
}

void PlainConsole::BeginErrorLines() {
  if (errorDepth_++ == 0) CloseLine(out_);
}

void PlainConsole::EndErrorLines() {
  if (--errorDepth_ == 0) CloseLine(error_);
}

unsigned char PlainConsole::ReadKey() {
  // A key read ends the session on a signal even while signals are held.
  EndOnPendingSignal();
  return kEnter;
}

void PlainConsole::HoldSignals() {
  CheckSignals();
  ++holds_;
}

void PlainConsole::EndOnPendingSignal() {
  if (!pendingSignal_) return;
  if (const auto signal = pendingSignal_()) EndOnSignal(*signal);
}

void PlainConsole::CheckSignals() {
  if (holds_ > 0 || !pendingSignal_) return;
  if (const auto signal = pendingSignal_()) EndOnSignal(*signal);
}

void PlainConsole::EndOnSignal(int signal) {
  Stream& stream = Current();
  CloseLine(stream);
  if (signal == SIGINT) {
    // The echo of a Ctrl-C is for a person at a terminal, not for a log.
    if (::isatty(stream.fd) == 1) Emit(stream, "^C\n");
    throw SessionEnded{SessionEnd::kBreak};
  }
  throw SessionEnded{SessionEnd::kSignal};
}

}  // namespace tavik
