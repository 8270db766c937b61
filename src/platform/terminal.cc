#include "platform/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tavik {
namespace {

constexpr std::size_t kPipeReadSize = 256;

}  // namespace

Terminal::Terminal(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  // A closed screen is a failed write, not a death. Ignored rather than
  // blocked, so that no SIGPIPE is left pending to strike when the earlier
  // handling comes back.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &savedPipeAction_);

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
  sigaction(SIGPIPE, &savedPipeAction_, nullptr);
}

Terminal::Arrival Terminal::Read(std::string& bytes, int timeoutMs) {
  if (inputEnded_) return Arrival::kEnd;
  pollfd fds[2] = {{inputFd_, POLLIN, 0}, {signals_.Fd(), POLLIN, 0}};
  const nfds_t count = signals_.Fd() >= 0 ? 2 : 1;
  int ready;
  do {
    ready = poll(fds, count, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return Arrival::kNothing;
  if (ready > 0 && count == 2 && (fds[1].revents & POLLIN) != 0) return Arrival::kSignal;
  char buffer[kPipeReadSize];
  ssize_t n = -1;
  if (ready > 0) {
    // A terminal is read one byte at a time, so that the keys typed after the
    // last one the program takes stay for whatever reads the terminal next.
    do {
      n = read(inputFd_, buffer, isTerminal_ ? 1 : sizeof buffer);
    } while (n < 0 && errno == EINTR);
  }
  if (n <= 0) {
    inputEnded_ = true;
    return Arrival::kEnd;
  }
  bytes.append(buffer, static_cast<std::size_t>(n));
  return Arrival::kBytes;
}

void Terminal::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(outputFd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the screen is gone; nothing more can be shown
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace tavik
