#include "platform/background_flush.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tavik {
namespace {

// A flush is asked for after every 1 MB written. The worker runs one flush
// at a time and the requests that come meanwhile wait as one, so a small
// step costs no more flushes than the disk can take, and it lets the files
// of a 10 MB datafile (a few megabytes each) flush while they are written,
// leaving the flush at the end a megabyte at most.
constexpr std::uint64_t kFlushStep = std::uint64_t{1} << 20;

}  // namespace

void BackgroundFlush::Written(std::uint64_t bytes) {
  written_ += bytes;
  ++changes_;
  if (written_ - requestedAt_ < kFlushStep) return;
  requestedAt_ = written_;
  Request(false);
}

void BackgroundFlush::FlushAll() {
  requestedAt_ = written_;
  Request(true);
}

void BackgroundFlush::Request(bool whole) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    requested_ = true;
    if (whole) {
      wholeRequested_ = true;
      wholeAt_ = changes_;
    }
  }
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread: the caller's final fsync does all the flushing.
      const std::lock_guard lock(mutex_);
      requested_ = false;
      wholeRequested_ = false;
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
  // A whole flush asked for and not begun is the caller's to do.
  flushedAll_ = anyWhole_ && flushedUpTo_ == changes_ && !failed_;
  stopping_ = false;
  requested_ = false;
  wholeRequested_ = false;
  anyWhole_ = false;
  return !failed_;
}

void BackgroundFlush::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A whole flush asked for is done even when a stop comes first: the
    // caller waits for it instead of flushing again.
    changed_.wait(lock, [this] { return requested_ || stopping_; });
    if (!requested_) return;
    const bool whole = wholeRequested_;
    const std::uint64_t upTo = wholeAt_;
    if (stopping_ && !whole) return;
    requested_ = false;
    wholeRequested_ = false;
    lock.unlock();
    int result = 0;
    do {
      result = whole ? ::fsync(fd_) : ::fdatasync(fd_);
    } while (result != 0 && errno == EINTR);
    lock.lock();
    if (result != 0) {
      failed_ = true;
    } else if (whole) {
      anyWhole_ = true;
      flushedUpTo_ = upTo;
    }
  }
}

}  // namespace tavik
