#include "platform/terminal.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace tavik {
namespace {

constexpr int kEscapeTimeoutMs = 50;
constexpr unsigned char kEscape = 27;
// DOS colours 0..7 in ANSI order: black, blue, green, cyan, red, magenta,
// brown, light grey.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

sigset_t RoutedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

bool IsShownAsIs(unsigned char c) {
  return c >= 32 ? c != 127 : (c == 7 || c == 8 || c == 9 || c == 10 || c == 13);
}

}  // namespace

Terminal::Terminal(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  const sigset_t routed = RoutedSignals();
  sigset_t blocked = routed;
  sigaddset(&blocked, SIGPIPE);  // a closed screen is a failed write, not a death
  sigprocmask(SIG_BLOCK, &blocked, &savedMask_);
  signalFd_ = signalfd(-1, &routed, SFD_NONBLOCK | SFD_CLOEXEC);

  if (isatty(inputFd_) && tcgetattr(inputFd_, &savedMode_) == 0) {
    isTerminal_ = true;
    termios raw = savedMode_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(inputFd_, TCSANOW, &raw);  // keys typed ahead are kept
  }
}

Terminal::~Terminal() {
  if (isTerminal_) tcsetattr(inputFd_, TCSANOW, &savedMode_);
  if (signalFd_ >= 0) close(signalFd_);
  sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

std::optional<int> Terminal::PendingSignal() {
  if (signalFd_ < 0) return std::nullopt;
  signalfd_siginfo info{};
  if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    return static_cast<int>(info.ssi_signo);
  }
  return std::nullopt;
}

// The next input byte, waiting at most timeoutMs (-1: for ever). nullopt at
// the end of input or when the time runs out; a signal is left pending for
// the caller to find.
std::optional<unsigned char> Terminal::NextByte(int timeoutMs) {
  if (inputPos_ < inputEnd_) return inputBuffer_[inputPos_++];
  if (inputEnded_) return std::nullopt;
  pollfd fds[2] = {{inputFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
  const nfds_t count = signalFd_ >= 0 ? 2 : 1;
  for (;;) {
    const int ready = poll(fds, count, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    if (count == 2 && (fds[1].revents & POLLIN) != 0) return std::nullopt;
    break;
  }
  ssize_t n;
  do {
    // On a terminal, read one byte at a time so that nothing typed after an
    // escape sequence is mistaken for part of it.
    n = read(inputFd_, inputBuffer_, isTerminal_ ? 1 : sizeof inputBuffer_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    inputEnded_ = true;
    return std::nullopt;
  }
  inputPos_ = 1;
  inputEnd_ = static_cast<std::size_t>(n);
  return inputBuffer_[0];
}

Terminal::Input Terminal::ReadKey() {
  for (;;) {
    if (auto sig = PendingSignal()) return {Input::Kind::kSignal, 0, *sig};
    const auto byte = NextByte(-1);
    if (!byte) {
      if (auto sig = PendingSignal()) return {Input::Kind::kSignal, 0, *sig};
      if (inputEnded_) return {Input::Kind::kEnd};
      continue;
    }
    if (!isTerminal_ || *byte != kEscape) return {Input::Kind::kByte, *byte};
    const auto next = NextByte(kEscapeTimeoutMs);
    if (!next) return {Input::Kind::kByte, kEscape};  // the Esc key alone
    if (*next == '[') {
      // ECMA-48 control sequence: parameters, intermediates, one final byte.
      auto c = NextByte(kEscapeTimeoutMs);
      while (c && *c >= 0x30 && *c <= 0x3F) c = NextByte(kEscapeTimeoutMs);
      while (c && *c >= 0x20 && *c <= 0x2F) c = NextByte(kEscapeTimeoutMs);
      continue;  // the final byte (or whatever ended the sequence) is dropped
    }
    if (*next == 'O') {
      NextByte(kEscapeTimeoutMs);
      continue;
    }
    // Esc followed by an ordinary key: deliver Esc now, the key next time.
    --inputPos_;
    return {Input::Kind::kByte, kEscape};
  }
}

void Terminal::Emit(std::string_view bytes) { output_.append(bytes); }

void Terminal::ApplyColours() {
  const bool foreground = wantedForeground_ != shownForeground_;
  const bool background = wantedBackground_ != shownBackground_;
  if (!foreground && !background) return;
  std::string sgr = "\x1b[";
  if (foreground) {
    sgr += wantedForeground_ < 8 ? '3' : '9';
    sgr += kAnsiDigit[wantedForeground_ & 7];
  }
  if (background) {
    if (foreground) sgr += ';';
    sgr += '4';
    sgr += kAnsiDigit[wantedBackground_];
  }
  sgr += 'm';
  Emit(sgr);
  shownForeground_ = wantedForeground_;
  shownBackground_ = wantedBackground_;
}

void Terminal::ResetColours() {
  Emit("\x1b[0m");
  shownForeground_ = wantedForeground_ = 7;
  shownBackground_ = wantedBackground_ = 0;
  Flush();
}

void Terminal::ClearScreen() {
  ApplyColours();
  Emit("\x1b[2J\x1b[H");
  Flush();
}

void Terminal::WriteText(std::string_view text) {
  if (text.empty()) return;
  ApplyColours();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsShownAsIs(static_cast<unsigned char>(text[i]))) {
      output_.append(text.substr(start, i - start));
      output_.push_back('?');
      start = i + 1;
    }
  }
  Emit(text.substr(start));
  Flush();
}

void Terminal::LineEnd() {
  Emit("\r\n");
  Flush();
}

void Terminal::Flush() {
  std::string_view rest = output_;
  while (!rest.empty()) {
    const ssize_t n = write(outputFd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the screen is gone; nothing more can be shown
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  output_.clear();
}

}  // namespace tavik
