/*
 * Puts a layer over a base file system that can refuse a chosen operation. The counted calls ask
 * NextFails first and reach the base only when it lets them through. Files opened here come back
 * wrapped and put their own reads, writes and flushes to the same object, so one counter runs
 * across the file system and its open files in the order of the calls. The wrappers hold a
 * reference to that object, which must outlive them. ForEachFailurePoint uses the counter to move
 * the failure through a piece of work, one operation further on each run.
 */
#include "fault_injecting_file_system.h"

#include <algorithm>

#include "platform/name_lookup.h"

namespace tavik {
namespace {

class FaultySequentialFile final : public SequentialFile {
 public:
  FaultySequentialFile(std::unique_ptr<SequentialFile> base, FaultInjectingFileSystem& faults,
                       std::string path)
      : base_(std::move(base)), faults_(faults), path_(std::move(path)) {}
  // An injected failure returns before base_ is asked, so it consumes nothing: the next read that
  // goes through gets the bytes this one would have had.
  std::optional<std::size_t> Read(std::span<char> buffer) override {
    if (faults_.NextFails("read", path_)) return std::nullopt;
    return base_->Read(buffer);
  }

 private:
  std::unique_ptr<SequentialFile> base_;
  FaultInjectingFileSystem& faults_;
  std::string path_;
};

class FaultyRandomAccessFile final : public RandomAccessFile {
 public:
  FaultyRandomAccessFile(std::unique_ptr<RandomAccessFile> base, FaultInjectingFileSystem& faults,
                         std::string path)
      : base_(std::move(base)), faults_(faults), path_(std::move(path)) {}
  std::optional<std::uint64_t> Size() override {
    if (faults_.NextFails("size", path_)) return std::nullopt;
    return base_->Size();
  }
  std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    if (faults_.NextFails("read", path_)) return std::nullopt;
    return base_->ReadAt(offset, buffer);
  }
  // The && stops short of base_ when the failure is injected, so a failed write leaves the file as
  // it was, not partly written.
  bool WriteAt(std::uint64_t offset, std::string_view data) override {
    return !faults_.NextFails("write", path_) && base_->WriteAt(offset, data);
  }
  bool Truncate(std::uint64_t size) override {
    return !faults_.NextFails("truncate", path_) && base_->Truncate(size);
  }
  // Only a hint: the Sync that follows is what can fail.
  void StartSync() override { base_->StartSync(); }
  bool Sync() override { return !faults_.NextFails("flush", path_) && base_->Sync(); }

 private:
  std::unique_ptr<RandomAccessFile> base_;
  FaultInjectingFileSystem& faults_;
  std::string path_;
};

class FaultyReplacementFile final : public ReplacementFile {
 public:
  FaultyReplacementFile(std::unique_ptr<ReplacementFile> base, FaultInjectingFileSystem& faults,
                        std::string path)
      : base_(std::move(base)), faults_(faults), path_(std::move(path)) {}
  bool Append(std::string_view data) override {
    return !faults_.NextFails("write", path_) && base_->Append(data);
  }
  // A commit is a flush and a rename; either can fail, and then the
  // temporary file goes with this object as it would on a real failure.
  bool Commit() override {
    if (faults_.NextFails("flush", path_)) return false;
    // Asked only once the flush has passed, so a failed flush uses up one operation number and a
    // full commit two. If the flush is operation 4, FailAt(5, ...) fails here, before base_ has
    // renamed anything.
    if (faults_.NextFails("rename over", path_)) return false;
    return base_->Commit();
  }
  // Counts a flush but no rename: the rename of a staged file is counted when the caller asks the
  // file system for it.
  std::optional<Staged> Stage() override {
    if (faults_.NextFails("flush", path_)) return std::nullopt;
    return base_->Stage();
  }
  const std::string& TempPath() const override { return base_->TempPath(); }

 private:
  std::unique_ptr<ReplacementFile> base_;
  FaultInjectingFileSystem& faults_;
  std::string path_;
};

}  // namespace

// Numbers the operation and decides its fate from the two independent sources, the FailEvery rules
// and the FailAt number. It must be called once per operation, before the base is touched; a
// second call would shift the numbers of all that follow.
bool FaultInjectingFileSystem::NextFails(std::string_view what, const std::string& path) {
  ++count_;
  // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  const bool named = std::any_of(failEvery_.begin(), failEvery_.end(), [&](const auto& every) {
    return every.first == what && SameNameIgnoringCase(name, every.second);
  });
  // With failAt_ at 3, kOnce fails operation 3 alone, while kFromThenOn fails 3, 4, 5 and on. The
  // test for 0 is needed because count_ > 0 would otherwise hold for each operation under
  // kFromThenOn.
  const bool fails =
      named ||
      (failAt_ != 0 && (count_ == failAt_ || (mode_ == Mode::kFromThenOn && count_ > failAt_)));
  // Must come before injected_ is updated, or the first failure would never be recorded.
  if (fails && !injected_) firstInjected_ = std::string(what) + " " + path;
  injected_ = injected_ || fails;
  // An operation that goes through clears this again, so that LastFailure then asks the base
  // instead of repeating an older injected failure.
  lastInjected_ =
      fails ? std::optional<FailureDetail>({path, std::string(kInjectedReason)}) : std::nullopt;
  return fails;
}

std::unique_ptr<SequentialFile> FaultInjectingFileSystem::Wrap(std::unique_ptr<SequentialFile> file,
                                                               const std::string& path) {
  // The base may refuse an open that was not made to fail. The null goes on to the caller; the
  // operation has been counted, but not as injected.
  if (!file) return nullptr;
  return std::make_unique<FaultySequentialFile>(std::move(file), *this, path);
}

std::unique_ptr<RandomAccessFile> FaultInjectingFileSystem::Wrap(
    std::unique_ptr<RandomAccessFile> file, const std::string& path) {
  if (!file) return nullptr;
  return std::make_unique<FaultyRandomAccessFile>(std::move(file), *this, path);
}

std::unique_ptr<SequentialFile> FaultInjectingFileSystem::OpenForReading(const std::string& path) {
  if (NextFails("open", path)) return nullptr;
  return Wrap(base_.OpenForReading(path), path);
}

std::unique_ptr<SequentialFile> FaultInjectingFileSystem::OpenForLastReading(
    const std::string& path) {
  if (NextFails("open", path)) return nullptr;
  return Wrap(base_.OpenForLastReading(path), path);
}

std::unique_ptr<RandomAccessFile> FaultInjectingFileSystem::OpenForUpdate(const std::string& path) {
  if (NextFails("open", path)) return nullptr;
  return Wrap(base_.OpenForUpdate(path), path);
}

std::unique_ptr<RandomAccessFile> FaultInjectingFileSystem::CreateForUpdate(
    const std::string& path) {
  // Asked before the base creates anything, so an injected failure leaves no new file behind.
  if (NextFails("open", path)) return nullptr;
  return Wrap(base_.CreateForUpdate(path), path);
}

std::unique_ptr<RandomAccessFile> FaultInjectingFileSystem::CreatePrivateForUpdate(
    const std::string& path) {
  if (NextFails("open", path)) return nullptr;
  return Wrap(base_.CreatePrivateForUpdate(path), path);
}

std::unique_ptr<ReplacementFile> FaultInjectingFileSystem::Wrap(
    std::unique_ptr<ReplacementFile> file, const std::string& path) {
  if (!file) return nullptr;
  return std::make_unique<FaultyReplacementFile>(std::move(file), *this, path);
}

// Named apart from the opens, so that FailEvery("open", ...) can model a
// file that is there but cannot be read, and yet can be replaced.
std::unique_ptr<ReplacementFile> FaultInjectingFileSystem::BeginReplace(const std::string& path) {
  if (NextFails("begin replacing", path)) return nullptr;
  return Wrap(base_.BeginReplace(path), path);
}

std::unique_ptr<ReplacementFile> FaultInjectingFileSystem::BeginPrivateReplace(
    const std::string& path) {
  if (NextFails("begin replacing", path)) return nullptr;
  return Wrap(base_.BeginPrivateReplace(path), path);
}

bool FaultInjectingFileSystem::Remove(const std::string& path) {
  return !NextFails("remove", path) && base_.Remove(path);
}

RenameResult FaultInjectingFileSystem::RenameToFreeName(const std::string& from,
                                                        const std::string& to) {
  // Reported as kFailed and not kTaken, since an injected failure says nothing about whether the
  // name `to` is free.
  if (NextFails("rename", from)) return RenameResult::kFailed;
  return base_.RenameToFreeName(from, to);
}

bool FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
  return !NextFails("rename", from) && base_.Rename(from, to);
}

bool FaultInjectingFileSystem::SyncDirectory(const std::string& dir) {
  return !NextFails("flush directory", dir) && base_.SyncDirectory(dir);
}

// For work of three operations, runs 1 to 3 each have a failure injected, run 4 has none, and the
// result is 3. The loop ends only with a run without injected failures, so a FailEvery rule that
// the work hits on each run would keep it going.
int ForEachFailurePoint(FaultInjectingFileSystem& files,
                        const std::function<void(std::uint64_t n)>& run,
                        const std::function<void(std::uint64_t n, bool injected)>& check) {
  int injected = 0;
  for (std::uint64_t n = 1;; ++n) {
    run(n);
    const bool failed = files.Injected();
    // Disarms the failure so that check can use `files` undisturbed. FailAt also clears Injected,
    // which is why that was read first.
    files.FailAt(0, FaultInjectingFileSystem::Mode::kOnce);
    check(n, failed);
    if (!failed) return injected;
    ++injected;
  }
}

}  // namespace tavik
