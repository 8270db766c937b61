// Flushes a large file to disk on a worker thread while it is being written.
//
// A disk (or the host below a virtual one) may hold written data in its own
// cache until it is told to flush, so starting writeback early is not
// enough: the final fsync would still wait for the whole file. Flushing what
// is written so far, again and again while the writer goes on, leaves the
// final fsync only the last part, so writing and flushing overlap. The
// worker's flush also starts the writeback, so the writer's thread spends
// nothing on it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tavik {

class BackgroundFlush {
 public:
  // `fd` must stay open until Stop() or destruction.
  explicit BackgroundFlush(int fd) : fd_(fd) {}
  ~BackgroundFlush() { Stop(); }
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;

  // Counts bytes written; after every 1 MB asks for a flush. The
  // worker starts with the first request, so small files never have one.
  void Written(std::uint64_t bytes);
  // Notes a change that writes no bytes (a truncation), which a whole flush
  // asked for before it does not cover.
  void Changed() { ++changes_; }
  // Asks for a whole flush (fsync) of everything written so far, now, so
  // that the caller can go on while it runs.
  void FlushAll();
  // Waits for the flush in progress and ends the worker (a later Written
  // starts a new one). True unless one of its flushes failed: a failure it
  // saw is not reported again by the caller's own fsync, so the caller must
  // treat it as a failed flush.
  bool Stop();
  // After Stop: whether a FlushAll flushed every change, so that the
  // caller's own fsync would find nothing left to do.
  bool FlushedAll() const { return flushedAll_; }

 private:
  void Request(bool whole);
  void Work();

  int fd_;
  std::uint64_t written_ = 0;
  std::uint64_t requestedAt_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;
  std::uint64_t changes_ = 0;      // writes and other changes, counted
  bool wholeRequested_ = false;    // the request is FlushAll's
  std::uint64_t wholeAt_ = 0;      // changes_ when FlushAll asked
  std::uint64_t flushedUpTo_ = 0;  // changes_ as of the last whole flush that succeeded
  bool anyWhole_ = false;          // a whole flush succeeded
  bool flushedAll_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::thread worker_;
};

}  // namespace tavik
