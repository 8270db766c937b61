#include "platform/background_release.h"

#include <fcntl.h>

#include <system_error>

namespace tavik {

BackgroundRelease::~BackgroundRelease() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void BackgroundRelease::Release(off_t length) {
  {
    const std::lock_guard lock(mutex_);
    if (length <= wanted_) return;
    wanted_ = length;
  }
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread: the pages go when the file is deleted.
      return;
    }
  }
  changed_.notify_one();
}

bool BackgroundRelease::Busy() {
  const std::lock_guard lock(mutex_);
  return wanted_ > released_;
}

void BackgroundRelease::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // What was asked for before a stop is still dropped: the caller is
    // about to delete the file, which would otherwise do it.
    changed_.wait(lock, [this] { return stopping_ || wanted_ > released_; });
    if (wanted_ <= released_) return;
    const off_t length = wanted_;
    lock.unlock();
    ::posix_fadvise(fd_, 0, length, POSIX_FADV_DONTNEED);
    lock.lock();
    released_ = length;
  }
}

}  // namespace tavik
