#include "platform/background_flush.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tavik {
namespace {

constexpr std::uint64_t kFlushStep = std::uint64_t{8} << 20;

}  // namespace

void BackgroundFlush::Written(std::uint64_t bytes) {
  written_ += bytes;
  if (written_ - requestedAt_ < kFlushStep) return;
  requestedAt_ = written_;
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    requested_ = true;
  }
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread: the caller's final fsync does all the flushing.
      const std::lock_guard lock(mutex_);
      requested_ = false;
      return;
    }
  }
  changed_.notify_one();
}

bool BackgroundFlush::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (worker_.joinable()) worker_.join();
  const std::lock_guard lock(mutex_);
  stopping_ = false;
  requested_ = false;
  return !failed_;
}

void BackgroundFlush::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return requested_ || stopping_; });
    if (stopping_) return;
    requested_ = false;
    lock.unlock();
    int result = 0;
    do {
      result = ::fdatasync(fd_);
    } while (result != 0 && errno == EINTR);
    lock.lock();
    if (result != 0) failed_ = true;
  }
}

}  // namespace tavik
