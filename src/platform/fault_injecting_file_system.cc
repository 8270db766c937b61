/*
 * Passes file operations on to a base file system and makes chosen ones fail on the way. NextFails
 * numbers the operations in one sequence, shared by the file system and the files it opened for
 * writing, so the order of calls decides which one a number hits. An injected failure returns
 * before the base is called, and so leaves the disk as it was.
 */
#include "platform/fault_injecting_file_system.h"

namespace tavik {
namespace {

class FaultyRandomAccessFile final : public RandomAccessFile {
 public:
  FaultyRandomAccessFile(std::unique_ptr<RandomAccessFile> base, FaultInjectingFileSystem& faults)
      : base_(std::move(base)), faults_(faults) {}
  std::optional<std::uint64_t> Size() override { return base_->Size(); }
  // Reads and size queries are not counted, so adding one to the code under test does not shift
  // the number of a later write.
  std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    return base_->ReadAt(offset, buffer);
  }
  bool WriteAt(std::uint64_t offset, std::string_view data) override {
    return !faults_.NextFails() && base_->WriteAt(offset, data);
  }
  bool Truncate(std::uint64_t size) override {
    return !faults_.NextFails() && base_->Truncate(size);
  }
  bool Sync() override { return !faults_.NextFails() && base_->Sync(); }

 private:
  std::unique_ptr<RandomAccessFile> base_;
  // Held by reference for the shared count: the file system must outlive the files it hands out.
  FaultInjectingFileSystem& faults_;
};

class FaultyReplacementFile final : public ReplacementFile {
 public:
  FaultyReplacementFile(std::unique_ptr<ReplacementFile> base, FaultInjectingFileSystem& faults)
      : base_(std::move(base)), faults_(faults) {}
  bool Append(std::string_view data) override {
    return !faults_.NextFails() && base_->Append(data);
  }
  // A commit is a flush and a rename; either can fail, and then the
  // temporary file goes with this object as it would on a real failure.
  bool Commit() override {
    // With seven operations counted before, failing the eighth stops the flush and failing the
    // ninth the rename.
    if (faults_.NextFails()) return false;  // the flush
    if (faults_.NextFails()) return false;  // the rename
    return base_->Commit();
  }
  // One count, not two: the rename comes later through the file system's Rename, which counts
  // itself.
  std::optional<Staged> Stage() override {
    if (faults_.NextFails()) return std::nullopt;  // the flush
    return base_->Stage();
  }

 private:
  std::unique_ptr<ReplacementFile> base_;
  FaultInjectingFileSystem& faults_;
};

}  // namespace

// With failAt_ at 3, the third operation fails, and in mode kFromThenOn the fourth and later ones
// too. At 0 nothing fails, but the count still runs.
bool FaultInjectingFileSystem::NextFails() {
  ++count_;
  const bool fails =
      failAt_ != 0 && (count_ == failAt_ || (mode_ == Mode::kFromThenOn && count_ > failAt_));
  injected_ = injected_ || fails;
  return fails;
}

std::unique_ptr<SequentialFile> FaultInjectingFileSystem::OpenForReading(const std::string& path) {
  if (NextFails()) return nullptr;
  return base_.OpenForReading(path);
}

std::unique_ptr<SequentialFile> FaultInjectingFileSystem::OpenForLastReading(
    const std::string& path) {
  if (NextFails()) return nullptr;
  return base_.OpenForLastReading(path);
}

std::unique_ptr<RandomAccessFile> FaultInjectingFileSystem::OpenForUpdate(const std::string& path) {
  if (NextFails()) return nullptr;
  auto file = base_.OpenForUpdate(path);
  // A failure of the base itself is passed on without setting injected_.
  if (!file) return nullptr;
  return std::make_unique<FaultyRandomAccessFile>(std::move(file), *this);
}

std::unique_ptr<RandomAccessFile> FaultInjectingFileSystem::CreateForUpdate(
    const std::string& path) {
  if (NextFails()) return nullptr;
  auto file = base_.CreateForUpdate(path);
  if (!file) return nullptr;
  return std::make_unique<FaultyRandomAccessFile>(std::move(file), *this);
}

// A replacement written with one Append takes four counts: one here, one for the Append and two
// for the Commit.
std::unique_ptr<ReplacementFile> FaultInjectingFileSystem::BeginReplace(const std::string& path) {
  if (NextFails()) return nullptr;
  auto file = base_.BeginReplace(path);
  if (!file) return nullptr;
  return std::make_unique<FaultyReplacementFile>(std::move(file), *this);
}

bool FaultInjectingFileSystem::Remove(const std::string& path) {
  return !NextFails() && base_.Remove(path);
}

bool FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
  return !NextFails() && base_.Rename(from, to);
}

bool FaultInjectingFileSystem::SyncDirectory(const std::string& dir) {
  return !NextFails() && base_.SyncDirectory(dir);
}

}  // namespace tavik
