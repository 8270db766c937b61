// Any POSIX system: a handler writes the number of each routed signal into a
// pipe, and the program reads it from the other end when it chooses. The
// handler restarts the system call it interrupted (SA_RESTART); the few
// calls that never restart report EINTR, which every caller retries.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/signals.h"

namespace tavik {
namespace {

// A signal handler reaches nothing but globals: this is the write end of the
// pipe of the one route that exists, or -1. It is set and cleared only while
// the handlers are not installed.
std::atomic<int> routeWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

extern "C" void WriteSignalToPipe(int signal) {
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  const int fd = routeWriteFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    // A full pipe drops the signal: enough others are waiting to be taken.
    [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
  }
  errno = savedErrno;
}

bool MakeNonBlockingAndPrivate(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

constexpr std::size_t kRoutedCount = std::size(kRoutedSignals);

}  // namespace

struct SignalRoute::Impl {
  int readFd = -1;
  int writeFd = -1;
  bool installed = false;
  struct sigaction saved[kRoutedCount] = {};
  sigset_t savedMask{};
};

SignalRoute::SignalRoute() : impl_(std::make_unique<Impl>()) {
  int fds[2];
  if (pipe(fds) != 0) return;
  if (!MakeNonBlockingAndPrivate(fds[0]) || !MakeNonBlockingAndPrivate(fds[1])) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  impl_->readFd = fds[0];
  impl_->writeFd = fds[1];
  routeWriteFd.store(impl_->writeFd);
  impl_->installed = true;
  struct sigaction action {};
  action.sa_handler = WriteSignalToPipe;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);  // one handler at a time writes to the pipe
  for (std::size_t i = 0; i < kRoutedCount; ++i) {
    sigaction(kRoutedSignals[i], &action, &impl_->saved[i]);
  }
  // Signals that the program blocks until its exit reach the handler while
  // the route lives.
  const sigset_t routed = RoutedSignalSet();
  sigprocmask(SIG_UNBLOCK, &routed, &impl_->savedMask);
}

SignalRoute::~SignalRoute() {
  if (impl_->installed) {
    // Blocked first, so that none can arrive between the pipe and the old
    // handling unseen.
    const sigset_t routed = RoutedSignalSet();
    sigprocmask(SIG_BLOCK, &routed, nullptr);
    for (std::size_t i = 0; i < kRoutedCount; ++i) {
      sigaction(kRoutedSignals[i], &impl_->saved[i], nullptr);
    }
    routeWriteFd.store(-1);
    // A signal that was not taken waits on as pending where the signals were
    // blocked before the route, as it would without a route; elsewhere it is
    // dropped, as it always was.
    while (const auto signal = Take()) {
      if (sigismember(&impl_->savedMask, *signal) == 1) raise(*signal);
    }
    sigprocmask(SIG_SETMASK, &impl_->savedMask, nullptr);
  }
  if (impl_->readFd >= 0) close(impl_->readFd);
  if (impl_->writeFd >= 0) close(impl_->writeFd);
}

int SignalRoute::Fd() const { return impl_->readFd; }

std::optional<int> SignalRoute::Take() {
  if (impl_->readFd < 0) return std::nullopt;
  unsigned char number = 0;
  ssize_t n;
  do {
    n = read(impl_->readFd, &number, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1) return number;
  return std::nullopt;
}

}  // namespace tavik
