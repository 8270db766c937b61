// Linux: the routed signals are blocked and read from a signalfd. Blocked
// signals interrupt no system call, and threads started later inherit the
// mask, so only the descriptor ever sees them.
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/signals.h"

namespace tavik {

struct SignalRoute::Impl {
  int fd = -1;
  sigset_t savedMask{};
};

SignalRoute::SignalRoute() : impl_(std::make_unique<Impl>()) {
  const sigset_t routed = RoutedSignalSet();
  sigprocmask(SIG_BLOCK, &routed, &impl_->savedMask);
  impl_->fd = signalfd(-1, &routed, SFD_NONBLOCK | SFD_CLOEXEC);
  // Without the descriptor nobody would ever take them: blocked, they would
  // leave the program deaf to SIGTERM and Ctrl-C for the whole run. So they
  // are unblocked, even where the program blocked them before the route.
  if (impl_->fd < 0) sigprocmask(SIG_UNBLOCK, &routed, nullptr);
}

SignalRoute::~SignalRoute() {
  if (impl_->fd >= 0) close(impl_->fd);
  sigprocmask(SIG_SETMASK, &impl_->savedMask, nullptr);
}

int SignalRoute::Fd() const { return impl_->fd; }

std::optional<int> SignalRoute::Take() {
  if (impl_->fd < 0) return std::nullopt;
  signalfd_siginfo info{};
  if (read(impl_->fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    return static_cast<int>(info.ssi_signo);
  }
  return std::nullopt;
}

}  // namespace tavik
