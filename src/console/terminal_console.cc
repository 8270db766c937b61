/*
 * Gathers output in memory and sends it to the terminal in one write: before a key read, on a
 * break, or when flushed. Input bytes collect in pending_ until the key decoder can take a key
 * from the front. Signals are polled: the operations that show text ask for a pending one, and it
 * ends the session by throwing SessionEnded.
 */
#include "console/terminal_console.h"

#include <csignal>

namespace tavik {
namespace {

constexpr unsigned char kCtrlC = 3;

}  // namespace

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : terminal_(inputFd, outputFd),
      source_(terminal_.IsTerminal() ? KeySource::kTerminal : KeySource::kPipe) {}

void TerminalConsole::Flush() {
  if (writer_.Bytes().empty()) return;
  terminal_.Write(writer_.Bytes());
  writer_.ClearBytes();
}

void TerminalConsole::EndOnSignal(int signal) {
  if (signal == SIGINT) {
    writer_.Text("^C");
    writer_.LineEnd();
    Flush();
    throw SessionEnded{SessionEnd::kBreak};
  }
  // No flush here: text gathered so far goes out when the console is destroyed.
  throw SessionEnded{SessionEnd::kSignal};
}

void TerminalConsole::CheckSignals() {
  if (holds_ > 0) return;
  if (const auto signal = terminal_.PendingSignal()) EndOnSignal(*signal);
}

// Ignores holds_, unlike CheckSignals, so a key read that waits for input can still be ended
// during a hold.
void TerminalConsole::EndOnPendingSignal() {
  if (const auto signal = terminal_.PendingSignal()) EndOnSignal(*signal);
}

void TerminalConsole::HoldSignals() {
  // Checked before the count rises: if this throws, holds_ is unchanged and no release is owed.
  CheckSignals();
  ++holds_;
}

void TerminalConsole::ClearScreen() {
  CheckSignals();
  writer_.ClearScreen();
  atLineStart_ = true;
}

void TerminalConsole::Write(std::string_view text) {
  if (text.empty()) return;
  CheckSignals();
  writer_.Text(text);
  atLineStart_ = false;
}

void TerminalConsole::LineEnd() {
  CheckSignals();
  writer_.LineEnd();
  atLineStart_ = true;
}

DecodedKey TerminalConsole::DecodeFront() {
  bool moreMayCome = true;
  for (;;) {
    const DecodedKey decoded = DecodeKey(pending_, moreMayCome, source_);
    if (decoded.kind != DecodedKey::Kind::kIncomplete) {
      pending_.erase(0, decoded.consumed);
      return decoded;
    }
    // When no byte arrives within the gap, the next pass tells the decoder that no more will come,
    // so an unfinished sequence is settled as it stands.
    moreMayCome = terminal_.Read(pending_, kEscapeSequenceGapMs) == Terminal::Arrival::kBytes;
  }
}

unsigned char TerminalConsole::ReadKey() {
  Flush();
  for (;;) {
    EndOnPendingSignal();
    if (pending_.empty()) {
      if (terminal_.Read(pending_, -1) == Terminal::Arrival::kEnd) {
        // A signal that came together with the end of input takes precedence over kEndOfInput.
        EndOnPendingSignal();
        throw SessionEnded{SessionEnd::kEndOfInput};
      }
      continue;  // a signal is taken at the top; bytes are decoded there too
    }
    const DecodedKey decoded = DecodeFront();
    // DecodeFront has already erased these bytes, so the loop goes on with what follows them.
    if (decoded.kind != DecodedKey::Kind::kKey) continue;
    if (decoded.key == kCtrlC) EndOnSignal(SIGINT);
    return decoded.key;
  }
}

}  // namespace tavik
