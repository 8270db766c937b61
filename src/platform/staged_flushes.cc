#include "platform/staged_flushes.h"

#include <unistd.h>

namespace tavik {

void StagedFlushes::Add(const std::string& tempPath, std::unique_ptr<FlushingFile> file) {
  pending_[tempPath] = std::move(file);
}

bool StagedFlushes::Finish(const std::string& tempPath) {
  const auto found = pending_.find(tempPath);
  if (found == pending_.end()) return true;
  const std::unique_ptr<FlushingFile> file = std::move(found->second);
  pending_.erase(found);
  bool flushed = file->flush.Stop();
  // No worker could be started, or it failed: the flush is done here, and a
  // failure the worker saw counts even when this one finds nothing left.
  if (!flushed || !file->flush.FlushedAll()) {
    flushed = Retry([&] { return ::fsync(file->fd.Get()); }) == 0 && flushed;
  }
  return file->fd.Close() && flushed;
}

}  // namespace tavik
