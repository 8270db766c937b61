// FileSystem on POSIX calls: the one place where Tavik touches files.
#pragma once

#include <sys/types.h>

#include <memory>

#include "platform/background_release.h"
#include "platform/file_system.h"
#include "platform/listing_memo.h"
#include "platform/staged_flushes.h"

namespace tavik {

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem();

  std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<SequentialFile> OpenForLastReading(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> OpenForReadingOnAWorker(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> OpenForUpdate(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> CreateForUpdate(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> CreatePrivateForUpdate(const std::string& path) override;
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path) override;
  std::unique_ptr<ReplacementFile> BeginPrivateReplace(const std::string& path) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  RenameResult RenameToFreeName(const std::string& from, const std::string& to) override;
  bool FinishStaging(const std::string& tempPath, const std::string& target) override;
  bool SyncDirectory(const std::string& dir) override;
  LockAttempt TryLock(const std::string& path) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& dir) override;
  std::optional<std::vector<std::string>> ListNames(const std::string& dir) override;
  void KeepListings(bool keep) override;
  std::optional<FileStatus> Stat(const std::string& path) override;
  bool Missing(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  FailureDetail LastFailure() const override;

  // What the last operation left to tell, shared with the files opened here.
  class FailureNote;

 private:
  std::unique_ptr<RandomAccessFile> CreateWithMode(const std::string& path, mode_t mode);

  mode_t newFileMode_;  // 0666 less the process umask, for files created by a replace
  std::shared_ptr<FailureNote> note_;
  // Shared with the replacements begun here, whose renames and removals
  // change the names too.
  std::shared_ptr<ListingMemo> listings_;
  // The flushes of the replacements staged here, until their commit asks
  // for them (or a rename or a removal of the file).
  std::shared_ptr<StagedFlushes> staged_;
  // The last readings whose pages were still being dropped when they ended.
  std::shared_ptr<UnfinishedReleases> releases_;
};

}  // namespace tavik
