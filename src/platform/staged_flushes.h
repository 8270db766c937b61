// The flushes of staged replacements, which run on a worker while the rest
// of a change is staged and are waited for before its commit.
//
// A change that stages several files (the boards, the marks, the ledger, a
// count) would otherwise wait for each file's flush in turn; started as
// each is staged, the flushes overlap one another and whatever the change
// does meanwhile, and the disk can take them in one go.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/background_flush.h"
#include "platform/posix_descriptor.h"

namespace tavik {

// A replacement's new content, open, with the worker that flushes it.
struct FlushingFile {
  explicit FlushingFile(int fd) : fd(fd) {}
  FileDescriptor fd;
  BackgroundFlush flush{fd.Get()};  // after fd, so it ends before the close
};

class StagedFlushes {
 public:
  // Takes over a staged file whose whole flush has been asked for.
  void Add(const std::string& tempPath, std::unique_ptr<FlushingFile> file);
  // Waits for the flush of the file staged under `tempPath` and closes it;
  // false when the flush (or the close) failed, with errno telling why. A
  // name with no flush pending is done already.
  bool Finish(const std::string& tempPath);
  // Waits for the flush and closes the file without asking how it went: the
  // file is about to be removed.
  void Forget(const std::string& tempPath) { pending_.erase(tempPath); }

 private:
  std::map<std::string, std::unique_ptr<FlushingFile>> pending_;
};

}  // namespace tavik
