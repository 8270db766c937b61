// Drops the cached pages of a file being read for the last time on a worker
// thread, behind the reader.
//
// Deleting a large file tears down every page of it still in the cache, and
// the delete waits for that. Dropping the pages as soon as they have been
// read moves the work off the path to the delete; doing it on a worker keeps
// it off the reader's thread too, so it costs the reader nothing.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/posix_descriptor.h"

namespace tavik {

class BackgroundRelease {
 public:
  // `fd` must stay open until destruction.
  explicit BackgroundRelease(int fd) : fd_(fd) {}
  // Waits for the release in progress.
  ~BackgroundRelease();
  BackgroundRelease(const BackgroundRelease&) = delete;
  BackgroundRelease& operator=(const BackgroundRelease&) = delete;

  // Asks for the pages of the file's first `length` bytes to be dropped; the
  // worker starts with the first request. Requests that come while one runs
  // are taken together. Nothing is reported: the pages are only a cache.
  void Release(off_t length);
  // Whether a release asked for is still to be done.
  bool Busy();

 private:
  void Work();

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  off_t wanted_ = 0;
  off_t released_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

// A file read for the last time, open, with the worker that drops its pages.
struct ReleasingFile {
  explicit ReleasingFile(int fd) : fd(fd) {}
  FileDescriptor fd;
  BackgroundRelease release{fd.Get()};  // after fd, so it ends before the close
};

// The files whose reading ended while their last pages were still being
// dropped. A reader that waited for that would hold up what follows its
// reading; kept open here, the release runs on while the caller goes on, and
// ends before the caller deletes anything (the delete would otherwise tear
// the same pages down).
class UnfinishedReleases {
 public:
  void Add(std::unique_ptr<ReleasingFile> file) { files_.push_back(std::move(file)); }
  // Waits for every release and closes the files.
  void FinishAll() { files_.clear(); }

 private:
  std::vector<std::unique_ptr<ReleasingFile>> files_;
};

}  // namespace tavik
