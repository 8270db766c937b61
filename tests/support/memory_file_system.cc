/*
 * Keeps files and directories in memory and models what survives a crash. Content and directory
 * entries each exist twice, as programs see them now and as the disk holds them; Sync and
 * SyncDirectory copy the first to the second, and Crash copies back. Operations that alter
 * something pass through Change, which counts them and can stop the process at a chosen one. Open
 * files share their Node with the directory entries and remember the epoch they were opened in,
 * which Crash moves on. To survive a crash, a new file needs both its content and its directory
 * flushed.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/temporary_name.h"

namespace tavik::testing {

// One file's content and state, apart from its name. Entries and open files share it, so an open
// file stays readable after its name is removed or replaced.
struct MemoryFileSystem::Node {
  std::string data;       // what a reader sees now
  std::string flushed;    // what the disk holds
  bool flushing = false;  // staged, and its flush not finished yet
  bool readOnly = false;
  std::uint64_t lockHolder = 0;  // 0: not locked
};

// Both maps point to the same nodes, so flushing a name does not flush the content behind it.
// After a crash, a file whose name was flushed but whose content never was is there, but empty.
struct MemoryFileSystem::Directory {
  std::map<std::string, std::shared_ptr<Node>> names;         // as they stand
  std::map<std::string, std::shared_ptr<Node>> flushedNames;  // as the disk holds them
};

namespace {

// "a//b/./c/" as "a/b/c"; "" and "./" as ".".
std::string Normalized(std::string_view path) {
  // A part ".." is kept like an ordinary name, so "a/../b" and "b" are different paths here.
  std::string out;
  std::size_t at = 0;
  if (path.starts_with('/')) out = "/";
  while (at < path.size()) {
    // Without a further slash find gives npos; the clamp to the size makes the rest of the path
    // the last part and ends the loop.
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") {
      if (!out.empty() && out != "/") out += '/';
      out.append(part);
    }
    at = slash + 1;
  }
  return out.empty() ? std::string(".") : out;
}

struct SplitPath {
  std::string dir;
  std::string name;
};

// "a/b/c" gives "a/b" and "c", "/c" gives "/" and "c", and a bare "c" gives "." and "c".
SplitPath Split(std::string_view path) {
  const std::string whole = Normalized(path);
  const std::size_t slash = whole.rfind('/');
  if (slash == std::string::npos) return {".", whole};
  return {slash == 0 ? std::string("/") : whole.substr(0, slash), whole.substr(slash + 1)};
}

// Undoes Split on normalized parts. Leaving out "." keeps "c" from becoming "./c", which would not
// match the normalized form.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

class MemorySequentialFile final : public SequentialFile {
 public:
  MemorySequentialFile(MemoryFileSystem& files, std::shared_ptr<MemoryFileSystem::Node> node)
      : files_(files), node_(std::move(node)), epoch_(files.epoch_) {}
  std::optional<std::size_t> Read(std::span<char> buffer) override {
    if (!files_.Alive(epoch_)) return std::nullopt;
    // The file may have been truncated below at_ since the last read. The inner min then makes the
    // difference 0, where a plain unsigned subtraction would wrap to a huge count.
    std::size_t n = std::min(buffer.size(), node_->data.size() - std::min(at_, node_->data.size()));
    // Lets a test force short reads, which a caller has to cope with by reading on; 0 sets no
    // limit.
    if (files_.readPiece_ != 0) n = std::min(n, files_.readPiece_);
    std::copy_n(node_->data.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
    at_ += n;
    return n;
  }

 private:
  MemoryFileSystem& files_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::uint64_t epoch_;
  std::size_t at_ = 0;
};

class MemoryRandomAccessFile final : public RandomAccessFile {
 public:
  MemoryRandomAccessFile(MemoryFileSystem& files, std::shared_ptr<MemoryFileSystem::Node> node)
      : files_(files), node_(std::move(node)), epoch_(files.epoch_) {}
  std::optional<std::uint64_t> Size() override {
    if (!files_.Alive(epoch_)) return std::nullopt;
    return node_->data.size();
  }
  std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    if (!files_.Alive(epoch_)) return std::nullopt;
    const std::string& data = node_->data;
    // Reading at or past the end yields 0 bytes, not a failure. The test also keeps the
    // subtraction below from wrapping.
    if (offset >= data.size()) return 0;
    const std::size_t n = std::min<std::size_t>(buffer.size(), data.size() - offset);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
    return n;
  }
  bool WriteAt(std::uint64_t offset, std::string_view bytes) override {
    if (!files_.Change(epoch_)) return false;
    std::string& data = node_->data;
    // A write past the end fills the gap with zeros: 2 bytes written at offset 5 of a 3-byte file
    // make it 7 bytes long, with bytes 3 and 4 zero.
    if (data.size() < offset + bytes.size()) data.resize(offset + bytes.size(), '\0');
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  bool Truncate(std::uint64_t size) override {
    if (!files_.Change(epoch_)) return false;
    node_->data.resize(size, '\0');
    return true;
  }
  // Flushes the content only. The name of a newly created file is still lost in a crash until
  // SyncDirectory has run on its directory.
  bool Sync() override {
    if (!files_.Change(epoch_)) return false;
    node_->flushed = node_->data;
    return true;
  }

 private:
  MemoryFileSystem& files_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::uint64_t epoch_;
};

// Collects the new content under a temporary name, while readers of the target still see the old
// file. Unless Commit has moved it or Stage has handed it over, the temporary file is removed with
// this object.
class MemoryReplacementFile final : public ReplacementFile {
 public:
  MemoryReplacementFile(MemoryFileSystem& files, std::shared_ptr<MemoryFileSystem::Node> node,
                        std::string tempPath, std::string target)
      : files_(files),
        node_(std::move(node)),
        epoch_(files.epoch_),
        tempPath_(std::move(tempPath)),
        target_(std::move(target)) {}
  ~MemoryReplacementFile() override {
    // As a process that removes its temporary file; a dead one cannot.
    if (!kept_ && files_.Alive(epoch_)) files_.Remove(tempPath_);
  }
  bool Append(std::string_view data) override {
    if (!files_.Change(epoch_)) return false;
    node_->data.append(data);
    return true;
  }
  // Takes three counted changes: flush the content, move the name, flush the directory. The
  // content goes first, since a crash after the name is on disk would otherwise leave the target
  // empty. If the last step fails, the result is false although readers already see the new
  // content; a crash then brings the old file back.
  bool Commit() override {
    if (!FlushContent()) return false;
    if (!files_.Change(epoch_) || !files_.MoveEntry(tempPath_, target_)) return false;
    // The temporary name is gone once the move is done, so the destructor has nothing left to
    // remove, even if the directory flush below fails.
    kept_ = true;
    return files_.SyncDirectory(Split(target_).dir);
  }
  std::optional<Staged> Stage() override {
    if (!files_.Change(epoch_)) return std::nullopt;
    // The content is not on disk yet: flushed is left alone until FinishStaging or a rename
    // finishes the job, so a crash before that loses it.
    node_->flushing = true;
    // From here on the temporary file belongs to the caller, who has to rename or remove it.
    kept_ = true;
    return Staged{tempPath_, target_};
  }
  const std::string& TempPath() const override { return tempPath_; }

 private:
  bool FlushContent() {
    if (!files_.Change(epoch_)) return false;
    node_->flushed = node_->data;
    return true;
  }

  MemoryFileSystem& files_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::uint64_t epoch_;
  std::string tempPath_;
  std::string target_;
  bool kept_ = false;
};

namespace {

// Holds the lock for as long as it lives. The number in the node tells which lock object owns it;
// TryLock makes sure the node is free before creating one.
class MemoryFileLock final : public FileLock {
 public:
  MemoryFileLock(std::shared_ptr<MemoryFileSystem::Node> node, std::uint64_t holder)
      : node_(std::move(node)), holder_(holder) {
    node_->lockHolder = holder_;
  }
  // A lock from before a crash is gone already and must not free a new one.
  ~MemoryFileLock() override {
    if (node_->lockHolder == holder_) node_->lockHolder = 0;
  }

 private:
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::uint64_t holder_;
};

}  // namespace

namespace {

// A reader over its own bytes, tied to no file system, so neither a stop nor a crash affects it.
class StandaloneMemoryFile final : public SequentialFile {
 public:
  // bytes_ is declared before piece_ and so is already filled when its size is taken; the
  // parameter has been moved from by then. A piece of 0 means no limit.
  StandaloneMemoryFile(std::string bytes, std::size_t piece)
      : bytes_(std::move(bytes)), piece_(piece == 0 ? bytes_.size() : piece) {}
  std::optional<std::size_t> Read(std::span<char> buffer) override {
    const std::size_t n = std::min({buffer.size(), bytes_.size() - at_, piece_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

}  // namespace

std::unique_ptr<SequentialFile> MemoryFile(std::string bytes, std::size_t piece) {
  return std::make_unique<StandaloneMemoryFile>(std::move(bytes), piece);
}

// Makes the directory that Split names for a path without a slash, so that relative names work
// from the start.
MemoryFileSystem::MemoryFileSystem() { MakeDirectory("."); }

// Defined here, where Directory is a complete type, as deleting it through a unique_ptr requires.
MemoryFileSystem::~MemoryFileSystem() = default;

// Keeps a directory that exists already, with its files. Parents are not created along with it.
void MemoryFileSystem::MakeDirectory(const std::string& dir) {
  auto& slot = dirs_[Normalized(dir)];
  if (!slot) slot = std::make_unique<Directory>();
}

// Sets up a file as if it had long been on disk: content and name are flushed at once, and nothing
// is counted as a change. It is a new node, so files opened earlier on this path keep the old
// content, and a read-only mark or lock is not carried over.
void MemoryFileSystem::WriteFile(const std::string& path, std::string_view content) {
  const SplitPath split = Split(path);
  MakeDirectory(split.dir);
  Directory& dir = *dirs_[split.dir];
  auto node = std::make_shared<Node>();
  node->data = node->flushed = std::string(content);
  dir.names[split.name] = node;
  dir.flushedNames[split.name] = node;
}

// Does nothing when there is no such file. The mark is looked at when a file is opened for update
// or replaced, so files already open can still be written, and Remove and the renames ignore it.
void MemoryFileSystem::SetReadOnly(const std::string& path, bool readOnly) {
  if (const auto node = FindFile(path)) node->readOnly = readOnly;
}

std::optional<std::string> MemoryFileSystem::ReadFile(const std::string& path) const {
  const auto node = FindFile(path);
  if (!node) return std::nullopt;
  return node->data;
}

// Shows the files as they stand now, flushed or not, temporary ones included. Directories without
// files leave no trace in it.
std::map<std::string, std::string> MemoryFileSystem::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& [dirName, dir] : dirs_) {
    for (const auto& [name, node] : dir->names) files[Join(dirName, name)] = node->data;
  }
  return files;
}

// Restarts the count and makes change number n fail and stop the process. With n at 3 two changes
// go through; with 0 changes are counted but never stopped.
void MemoryFileSystem::StopAt(std::uint64_t n) {
  stopAt_ = n;
  changes_ = 0;
  stopped_ = false;
}

// Must be called before the change is made, and the change dropped on false, so that the one it
// stops at leaves no trace. A call with an epoch that is no longer alive is not counted.
bool MemoryFileSystem::Change(std::uint64_t epoch) {
  if (!Alive(epoch)) return false;
  ++changes_;
  if (stopAt_ != 0 && changes_ >= stopAt_) stopped_ = true;
  return !stopped_;
}

// Goes back to what the disk holds and lets a new process start. Files whose names were never
// flushed vanish, and removed or renamed ones return under their old names if the directory was
// not flushed since.
void MemoryFileSystem::Crash() {
  for (auto& [dirName, dir] : dirs_) {
    dir->names = dir->flushedNames;
    for (auto& [name, node] : dir->names) {
      node->data = node->flushed;
      node->flushing = false;
      node->lockHolder = 0;
    }
  }
  // Files opened before the crash carry the old number, which tells them apart from those opened
  // after it.
  ++epoch_;
  stopAt_ = 0;
  stopped_ = false;
}

MemoryFileSystem::Directory* MemoryFileSystem::FindDirectory(const std::string& dir) const {
  const auto found = dirs_.find(Normalized(dir));
  return found == dirs_.end() ? nullptr : found->second.get();
}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::FindFile(const std::string& path) const {
  const SplitPath split = Split(path);
  const Directory* dir = FindDirectory(split.dir);
  if (dir == nullptr) return nullptr;
  const auto found = dir->names.find(split.name);
  return found == dir->names.end() ? nullptr : found->second;
}

// Changes only the current names, so a crash undoes the move until the directories are flushed. A
// file already at `to` is replaced, a directory there is not. It does not count the change;
// callers ask Change first.
bool MemoryFileSystem::MoveEntry(const std::string& from, const std::string& to) {
  const SplitPath source = Split(from);
  const SplitPath target = Split(to);
  Directory* sourceDir = FindDirectory(source.dir);
  Directory* targetDir = FindDirectory(target.dir);
  if (sourceDir == nullptr || targetDir == nullptr) return false;
  const auto found = sourceDir->names.find(source.name);
  if (found == sourceDir->names.end() || FindDirectory(to) != nullptr) return false;
  // Holds the node before its entry is erased, which also lets a move onto the same name end where
  // it began.
  auto node = found->second;
  sourceDir->names.erase(found);
  targetDir->names[target.name] = std::move(node);
  return true;
}

std::unique_ptr<SequentialFile> MemoryFileSystem::OpenForReading(const std::string& path) {
  if (!Alive(epoch_)) return nullptr;
  auto node = FindFile(path);
  if (!node) return nullptr;
  return std::make_unique<MemorySequentialFile>(*this, std::move(node));
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::OpenForUpdate(const std::string& path) {
  if (!Alive(epoch_)) return nullptr;
  auto node = FindFile(path);
  if (!node || node->readOnly) return nullptr;
  return std::make_unique<MemoryRandomAccessFile>(*this, std::move(node));
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::CreateForUpdate(const std::string& path) {
  const SplitPath split = Split(path);
  Directory* dir = FindDirectory(split.dir);
  // The name has to be free of both files and directories. This is tested before Change, so a
  // refused creation is not counted.
  if (dir == nullptr || dir->names.contains(split.name) || FindDirectory(path) != nullptr) {
    return nullptr;
  }
  if (!Change(epoch_)) return nullptr;
  auto node = std::make_shared<Node>();
  dir->names[split.name] = node;
  return std::make_unique<MemoryRandomAccessFile>(*this, std::move(node));
}

std::unique_ptr<ReplacementFile> MemoryFileSystem::BeginReplace(const std::string& path) {
  if (!Alive(epoch_)) return nullptr;
  const SplitPath split = Split(path);
  Directory* dir = FindDirectory(split.dir);
  if (dir == nullptr || FindDirectory(path) != nullptr) return nullptr;
  const auto old = FindFile(path);
  if (old && old->readOnly) return nullptr;
  if (!Change(epoch_)) return nullptr;
  // The number is padded to six digits, so a counter at 1 gives "000001". The temporary file sits
  // in the target's own directory, so flushing that one directory covers both the vanished
  // temporary name and the new one.
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(++nextTemp_));
  const std::string temp = std::string(kTemporaryPrefix) + digits;
  auto node = std::make_shared<Node>();
  dir->names[temp] = node;
  return std::make_unique<MemoryReplacementFile>(*this, std::move(node), Join(split.dir, temp),
                                                 Join(split.dir, split.name));
}

// Takes away the current name only. The node lives on in open files and in flushedNames, so a
// crash brings the file back unless the directory was flushed after the removal.
bool MemoryFileSystem::Remove(const std::string& path) {
  const SplitPath split = Split(path);
  Directory* dir = FindDirectory(split.dir);
  if (dir == nullptr || !dir->names.contains(split.name)) return false;
  if (!Change(epoch_)) return false;
  dir->names.erase(split.name);
  return true;
}

bool MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const auto node = FindFile(from);
  if (!node || !Change(epoch_)) return false;
  // Only a staged file has its content flushed here. One written with WriteAt and never synced
  // keeps its old flushed content under the new name.
  FinishFlush(*node);
  return MoveEntry(from, to);
}

RenameResult MemoryFileSystem::RenameToFreeName(const std::string& from, const std::string& to) {
  const SplitPath target = Split(to);
  Directory* dir = FindDirectory(target.dir);
  if (!FindFile(from) || dir == nullptr) return RenameResult::kFailed;
  // Renaming a file to its own name also ends here, as that name is in use. A missing source was
  // reported before, as kFailed.
  if (dir->names.contains(target.name) || FindDirectory(to) != nullptr) return RenameResult::kTaken;
  if (!Change(epoch_)) return RenameResult::kFailed;
  FinishFlush(*FindFile(from));
  return MoveEntry(from, to) ? RenameResult::kDone : RenameResult::kFailed;
}

bool MemoryFileSystem::FinishStaging(const std::string& tempPath, const std::string& /*target*/) {
  const auto node = FindFile(tempPath);
  // Nothing is left to flush, because the file was renamed, removed or never staged. That counts
  // no change and succeeds while the process is alive.
  if (!node || !node->flushing) return Alive(epoch_);
  if (!Change(epoch_)) return false;
  FinishFlush(*node);
  return true;
}

void MemoryFileSystem::FinishFlush(Node& node) {
  if (!node.flushing) return;
  node.flushed = node.data;
  node.flushing = false;
}

// Flushes the names of this one directory and no content. After a move between directories both
// need it: with only the target flushed, a crash leaves the file under both names.
bool MemoryFileSystem::SyncDirectory(const std::string& dir) {
  Directory* directory = FindDirectory(dir);
  if (directory == nullptr || !Change(epoch_)) return false;
  directory->flushedNames = directory->names;
  return true;
}

LockAttempt MemoryFileSystem::TryLock(const std::string& path) {
  if (!Alive(epoch_)) return {LockResult::kUnavailable, nullptr};
  if (FindDirectory(path) != nullptr) return {LockResult::kNotRegular, nullptr};
  auto node = FindFile(path);
  if (!node) {
    // A missing lock file is created, which counts as a change; locking one that exists does not.
    // The file stays when the lock is released.
    const SplitPath split = Split(path);
    Directory* dir = FindDirectory(split.dir);
    if (dir == nullptr || !Change(epoch_)) {
      return {LockResult::kUnavailable, nullptr};
    }
    node = std::make_shared<Node>();
    dir->names[split.name] = node;
  }
  if (node->lockHolder != 0) return {LockResult::kBusy, nullptr};
  // Each lock gets a new number, so the destructor of one left over from before a crash cannot
  // match the holder of a later lock.
  return {LockResult::kTaken, std::make_unique<MemoryFileLock>(std::move(node), ++nextLockHolder_)};
}

// Lists files only; ListNames adds the subdirectories.
std::optional<std::vector<std::string>> MemoryFileSystem::ListDirectory(const std::string& dir) {
  if (!Alive(epoch_)) return std::nullopt;
  const Directory* directory = FindDirectory(dir);
  if (directory == nullptr) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [name, node] : directory->names) names.push_back(name);
  return names;  // a std::map keeps them in byte order
}

std::optional<std::vector<std::string>> MemoryFileSystem::ListNames(const std::string& dir) {
  auto names = ListDirectory(dir);
  if (!names) return std::nullopt;
  // The directories in it are names of it too.
  const std::string parent = Normalized(dir);
  for (const auto& [path, directory] : dirs_) {
    const SplitPath split = Split(path);
    // Split gives "." as the directory of "." itself, and "/" for "/", so without the first test a
    // listing of either would contain the directory itself.
    if (path != parent && split.dir == parent) names->push_back(split.name);
  }
  // The directories were appended after the sorted files, so the whole list is sorted again.
  std::sort(names->begin(), names->end());
  return names;
}

std::optional<FileStatus> MemoryFileSystem::Stat(const std::string& path) {
  if (!Alive(epoch_)) return std::nullopt;
  // Directories live in a map of their own, so they are looked up apart from the files and
  // reported as not regular, with size 0.
  if (FindDirectory(path) != nullptr) return FileStatus{false, false, 0};
  const auto node = FindFile(path);
  if (!node) return std::nullopt;
  return FileStatus{true, node->readOnly, node->data.size()};
}

}  // namespace tavik::testing
