// A FileSystem that forwards to another and makes the n-th file operation
// fail, once or from then on, so that tests can prove a failing disk never
// costs any data. The operations counted are opens, reads (of a file read
// through, and of a record file's size and records), writes, flushes,
// renames, directory flushes and deletes; looking at a file or a directory
// and taking a lock never fail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace tavik {

class FaultInjectingFileSystem final : public FileSystem {
 public:
  enum class Mode { kOnce, kFromThenOn };

  explicit FaultInjectingFileSystem(FileSystem& base) : base_(base) {}

  // Makes operation number `n` (counted from 1 since the last reset) fail.
  // 0 injects nothing.
  void FailAt(std::uint64_t n, Mode mode) {
    failAt_ = n;
    mode_ = mode;
    count_ = 0;
    injected_ = false;
    firstInjected_.clear();
  }
  // Makes every operation `what` ("open", "read", "remove", ...) on a file
  // named `name` (its last path component, in any letter case) fail from now
  // on, besides whatever FailAt arms: a file that is there but cannot be
  // read, or that cannot be deleted. An empty `what` stops them all.
  void FailEvery(std::string_view what, std::string_view name) {
    if (what.empty()) {
      failEvery_.clear();
    } else {
      failEvery_.emplace_back(what, name);
    }
  }
  std::uint64_t OperationCount() const { return count_; }
  bool Injected() const { return injected_; }
  // The first operation made to fail, as "read /dir/NAME": what a test
  // names when it tells which failure it looks at.
  const std::string& FirstInjected() const { return firstInjected_; }

  // Counts one operation (`what` on `path`) and tells whether it must fail.
  bool NextFails(std::string_view what, const std::string& path);

  std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<SequentialFile> OpenForLastReading(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> OpenForUpdate(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> CreateForUpdate(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> CreatePrivateForUpdate(const std::string& path) override;
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path) override;
  std::unique_ptr<ReplacementFile> BeginPrivateReplace(const std::string& path) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  RenameResult RenameToFreeName(const std::string& from, const std::string& to) override;
  // A staged file's flush can fail where it is waited for, as on a disk.
  bool FinishStaging(const std::string& tempPath, const std::string& target) override {
    return !NextFails("flush", target) && base_.FinishStaging(tempPath, target);
  }
  bool SyncDirectory(const std::string& dir) override;
  // A lock is not a change to any file, so it is never made to fail.
  LockAttempt TryLock(const std::string& path) override { return base_.TryLock(path); }
  std::optional<std::vector<std::string>> ListDirectory(const std::string& dir) override {
    return base_.ListDirectory(dir);
  }
  std::optional<std::vector<std::string>> ListNames(const std::string& dir) override {
    return base_.ListNames(dir);
  }
  void KeepListings(bool keep) override { base_.KeepListings(keep); }
  std::optional<FileStatus> Stat(const std::string& path) override { return base_.Stat(path); }
  // An open made to fail is thus an open of a file that is there but cannot
  // be read, unless nothing has the name.
  bool Missing(const std::string& path) override { return base_.Missing(path); }
  bool SameFile(const std::string& a, const std::string& b) override {
    return base_.SameFile(a, b);
  }
  // The reason an injected failure gives, as a failing disk would.
  static constexpr std::string_view kInjectedReason = "Input/output error";
  // An injected failure tells its path and kInjectedReason; one that went
  // through, what the file system below tells.
  FailureDetail LastFailure() const override {
    return lastInjected_ ? *lastInjected_ : base_.LastFailure();
  }

 private:
  std::unique_ptr<SequentialFile> Wrap(std::unique_ptr<SequentialFile> file,
                                       const std::string& path);
  std::unique_ptr<RandomAccessFile> Wrap(std::unique_ptr<RandomAccessFile> file,
                                         const std::string& path);
  std::unique_ptr<ReplacementFile> Wrap(std::unique_ptr<ReplacementFile> file,
                                        const std::string& path);

  FileSystem& base_;
  std::uint64_t failAt_ = 0;
  std::uint64_t count_ = 0;
  Mode mode_ = Mode::kOnce;
  bool injected_ = false;
  std::string firstInjected_;
  std::vector<std::pair<std::string, std::string>> failEvery_;  // {what, file name}
  std::optional<FailureDetail> lastInjected_;  // the last operation, when it was made to fail
};

// The loop of a failure sweep: run(n) arms `files` to fail operation n
// (FailAt) and does the work; check(n, injected) looks at what it left. Runs
// for n = 1, 2, ... until a run makes fewer than n operations, and checks that
// last untouched run too. Returns the number of runs a failure was injected
// into.
int ForEachFailurePoint(FaultInjectingFileSystem& files,
                        const std::function<void(std::uint64_t n)>& run,
                        const std::function<void(std::uint64_t n, bool injected)>& check);

}  // namespace tavik
