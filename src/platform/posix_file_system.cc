#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/background_flush.h"
#include "platform/background_release.h"
#include "platform/posix_descriptor.h"
#include "platform/staged_flushes.h"
#include "platform/temporary_name.h"
#include "platform/working_directory.h"

namespace tavik {

// The last failure of an operation that reads, writes, creates, renames or
// removes, with errno's text, kept for a message that names it. The probes
// (Stat, Missing, SameFile, TryLock) leave it alone, so a look at a name
// after a failed open does not hide why the open failed.
class PosixFileSystem::FailureNote {
 public:
  // Records how an operation on `path` ended: errno as its reason when
  // `done` is false. Returns `result` unchanged.
  template <typename Result>
  Result Took(Result result, const std::string& path) {
    const int error = errno;
    const bool done = static_cast<bool>(result);
    const std::lock_guard<std::mutex> guard(mutex_);
    if (done) {
      last_ = {};
    } else {
      last_ = {Absolute(path), std::strerror(error)};
    }
    return result;
  }

  FailureDetail Last() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return last_;
  }

 private:
  // A message names the file with its directory, wherever Tavik was started.
  static std::string Absolute(const std::string& path) {
    if (path.starts_with('/')) return WithoutDotSteps(path);
    const std::string here = CurrentDirectory();
    return here.empty() ? WithoutDotSteps(path) : WithoutDotSteps(here + "/" + path);
  }

  mutable std::mutex mutex_;
  FailureDetail last_;
};

namespace {

using FailureNote = PosixFileSystem::FailureNote;

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// A regular file that is not read-only; otherwise errno tells why not. A
// read-only file is refused for every user, root included, so its reason is
// the one a denied write gives.
bool Writable(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  if ((st.st_mode & kAnyWriteBit) == 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

bool WriteAll(int fd, std::string_view data, off_t offset, bool positioned) {
  while (!data.empty()) {
    const ssize_t n = Retry([&] {
      return positioned ? ::pwrite(fd, data.data(), data.size(), offset)
                        : ::write(fd, data.data(), data.size());
    });
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

bool FlushDirectory(const std::string& dir) {
  FileDescriptor fd(Retry([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  return fd.Get() >= 0 && Retry([&] { return ::fsync(fd.Get()); }) == 0;
}

// Opens a regular file without blocking on a FIFO or device that has the name.
int OpenRegular(const std::string& path, int flags) {
  const int fd = Retry([&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// How much is read between two releases of the cached pages behind a last
// reading.
constexpr off_t kReleaseStep = off_t{8} << 20;

class PosixSequentialFile final : public SequentialFile {
 public:
  PosixSequentialFile(int fd, bool lastReading, std::shared_ptr<FailureNote> note, std::string path,
                      std::shared_ptr<UnfinishedReleases> releases)
      : open_(std::make_unique<ReleasingFile>(fd)),
        lastReading_(lastReading),
        note_(std::move(note)),
        path_(std::move(path)),
        releases_(std::move(releases)) {}
  ~PosixSequentialFile() override {
    // The last pages are still being dropped: the file stays open for the
    // worker, which the file system waits for before it deletes anything.
    if (lastReading_ && open_->release.Busy()) releases_->Add(std::move(open_));
  }
  PosixSequentialFile(const PosixSequentialFile&) = delete;
  PosixSequentialFile& operator=(const PosixSequentialFile&) = delete;

  std::optional<std::size_t> Read(std::span<char> buffer) override {
    const ssize_t n = Retry([&] { return ::read(open_->fd.Get(), buffer.data(), buffer.size()); });
    if (!note_->Took(n >= 0, path_)) return std::nullopt;
    read_ += n;
    // Dropped from the cache as the reading goes (the rest at the end), the
    // pages of a large file no longer have to be torn down when it is
    // deleted.
    if (lastReading_ && (read_ - released_ >= kReleaseStep || (n == 0 && read_ > released_))) {
      open_->release.Release(read_);
      released_ = read_;
    }
    return static_cast<std::size_t>(n);
  }

 private:
  std::unique_ptr<ReleasingFile> open_;
  bool lastReading_;
  std::shared_ptr<FailureNote> note_;
  std::string path_;
  std::shared_ptr<UnfinishedReleases> releases_;
  off_t read_ = 0;
  off_t released_ = 0;
};

std::unique_ptr<SequentialFile> OpenSequential(
    const std::string& path, bool lastReading, const std::shared_ptr<FailureNote>& note,
    const std::shared_ptr<UnfinishedReleases>& releases) {
  const int fd = OpenRegular(path, O_RDONLY);
  if (!note->Took(fd >= 0, path)) return nullptr;
  return std::make_unique<PosixSequentialFile>(fd, lastReading, note, path, releases);
}

class PosixRandomAccessFile final : public RandomAccessFile {
 public:
  PosixRandomAccessFile(int fd, std::shared_ptr<FailureNote> note, std::string path)
      : fd_(fd), note_(std::move(note)), path_(std::move(path)) {}
  std::optional<std::uint64_t> Size() override {
    struct stat st {};
    if (!Took(::fstat(fd_.Get(), &st) == 0)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }
  std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    std::size_t total = 0;
    while (total < buffer.size()) {
      const ssize_t n = Retry([&] {
        return ::pread(fd_.Get(), buffer.data() + total, buffer.size() - total,
                       static_cast<off_t>(offset + total));
      });
      if (!Took(n >= 0)) return std::nullopt;
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
    }
    return total;
  }
  bool WriteAt(std::uint64_t offset, std::string_view data) override {
    if (!Took(WriteAll(fd_.Get(), data, static_cast<off_t>(offset), true))) return false;
    flush_.Written(data.size());
    return true;
  }
  bool Truncate(std::uint64_t size) override {
    flush_.Changed();
    return Took(Retry([&] { return ::ftruncate(fd_.Get(), static_cast<off_t>(size)); }) == 0);
  }
  void StartSync() override { flush_.FlushAll(); }
  bool Sync() override {
    const bool flushed = flush_.Stop();
    if (flushed && flush_.FlushedAll()) return true;
    return Took(Retry([&] { return ::fsync(fd_.Get()); }) == 0 && flushed);
  }

 private:
  bool Took(bool done) { return note_->Took(done, path_); }

  FileDescriptor fd_;
  std::shared_ptr<FailureNote> note_;
  std::string path_;
  BackgroundFlush flush_{fd_.Get()};  // after fd_, so it ends before the close
};

class PosixReplacementFile final : public ReplacementFile {
 public:
  PosixReplacementFile(int fd, std::string tempPath, std::string target, mode_t mode,
                       std::shared_ptr<FailureNote> note, std::shared_ptr<ListingMemo> listings,
                       std::shared_ptr<StagedFlushes> staged)
      : open_(std::make_unique<FlushingFile>(fd)),
        tempPath_(std::move(tempPath)),
        target_(std::move(target)),
        mode_(mode),
        note_(std::move(note)),
        listings_(std::move(listings)),
        staged_(std::move(staged)) {
    listings_->Added(tempPath_);
  }
  ~PosixReplacementFile() override {
    if (committed_) return;
    open_.reset();  // waits for its flush and closes it
    if (::unlink(tempPath_.c_str()) == 0) listings_->Removed(tempPath_);
  }
  // Failures are the target's: the temporary name is no name the user knows.
  bool Append(std::string_view data) override {
    if (!Took(WriteAll(open_->fd.Get(), data, 0, false))) return false;
    open_->flush.Written(data.size());
    return true;
  }
  bool Commit() override {
    if (!Took(FlushContent())) return false;
    if (!Took(::rename(tempPath_.c_str(), target_.c_str()) == 0)) return false;
    committed_ = true;
    listings_->Removed(tempPath_);
    listings_->Added(target_);
    // The new name is in place; a failed directory flush cannot undo that,
    // but it is reported so the caller does not delete what was copied.
    return Took(FlushDirectory(DirectoryOf(target_)));
  }
  std::optional<Staged> Stage() override {
    // The permission bits first, so that the flush takes them along.
    if (!Took(Retry([&] { return ::fchmod(open_->fd.Get(), mode_); }) == 0)) return std::nullopt;
    open_->flush.FlushAll();
    staged_->Add(tempPath_, std::move(open_));
    committed_ = true;  // the temporary file is the journal's to rename or remove now
    return Staged{tempPath_, target_};
  }
  const std::string& TempPath() const override { return tempPath_; }

 private:
  std::unique_ptr<FlushingFile> open_;  // handed to the staged flushes by Stage
  std::string tempPath_;
  std::string target_;
  mode_t mode_;
  std::shared_ptr<FailureNote> note_;
  std::shared_ptr<ListingMemo> listings_;
  std::shared_ptr<StagedFlushes> staged_;
  bool committed_ = false;

  bool Took(bool done) { return note_->Took(done, target_); }

  // Gives the new content the old file's permission bits, flushes it to disk
  // and closes it.
  bool FlushContent() {
    if (!open_->flush.Stop()) return false;
    if (Retry([&] { return ::fchmod(open_->fd.Get(), mode_); }) != 0) return false;
    if (Retry([&] { return ::fsync(open_->fd.Get()); }) != 0) return false;
    return open_->fd.Close();
  }
};

class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}

 private:
  FileDescriptor fd_;  // closing it lets the lock go
};

}  // namespace

PosixFileSystem::PosixFileSystem()
    : note_(std::make_shared<FailureNote>()),
      listings_(std::make_shared<ListingMemo>()),
      staged_(std::make_shared<StagedFlushes>()),
      releases_(std::make_shared<UnfinishedReleases>()) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  newFileMode_ = 0666 & ~mask;
}

std::unique_ptr<SequentialFile> PosixFileSystem::OpenForReading(const std::string& path) {
  return OpenSequential(path, false, note_, releases_);
}

std::unique_ptr<SequentialFile> PosixFileSystem::OpenForLastReading(const std::string& path) {
  return OpenSequential(path, true, note_, releases_);
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::OpenForReadingOnAWorker(
    const std::string& path) {
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return nullptr;
  // A note of its own: the worker's reads leave the caller's last failure
  // as it was.
  return std::make_unique<PosixRandomAccessFile>(fd, std::make_shared<FailureNote>(), path);
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::OpenForUpdate(const std::string& path) {
  struct stat st {};
  if (!note_->Took(::stat(path.c_str(), &st) == 0 && Writable(st), path)) return nullptr;
  const int fd = OpenRegular(path, O_RDWR);
  if (!note_->Took(fd >= 0, path)) return nullptr;
  return std::make_unique<PosixRandomAccessFile>(fd, note_, path);
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::CreateForUpdate(const std::string& path) {
  return CreateWithMode(path, 0666);
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::CreatePrivateForUpdate(const std::string& path) {
  return CreateWithMode(path, 0600);
}

std::unique_ptr<RandomAccessFile> PosixFileSystem::CreateWithMode(const std::string& path,
                                                                  mode_t mode) {
  const int fd =
      Retry([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
  if (!note_->Took(fd >= 0, path)) return nullptr;
  listings_->Added(path);
  return std::make_unique<PosixRandomAccessFile>(fd, note_, path);
}

namespace {

constexpr mode_t kOwnerOnly = 0600;

// Starts a replacement that gets the mode `forced`, or without it the old
// file's mode, and `newFileMode` when there is no old file.
std::unique_ptr<ReplacementFile> StartReplacement(const std::string& path, mode_t newFileMode,
                                                  std::optional<mode_t> forced,
                                                  const std::shared_ptr<FailureNote>& note,
                                                  const std::shared_ptr<ListingMemo>& listings,
                                                  const std::shared_ptr<StagedFlushes>& staged) {
  // A link to a file replaces the file it points to, so the link survives.
  std::string target = path;
  struct stat st {};
  mode_t mode = newFileMode;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return nullptr;
    target = resolved;
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (!Writable(st)) return nullptr;
    mode = st.st_mode & 07777;
  }
  // mkostemp makes the file 0600, so a private one is never readable by
  // others, not even before its mode is set.
  std::string temp = DirectoryOf(target) + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixReplacementFile>(fd, std::move(temp), std::move(target),
                                                forced.value_or(mode), note, listings, staged);
}

}  // namespace

std::unique_ptr<ReplacementFile> PosixFileSystem::BeginReplace(const std::string& path) {
  return note_->Took(StartReplacement(path, newFileMode_, std::nullopt, note_, listings_, staged_),
                     path);
}

std::unique_ptr<ReplacementFile> PosixFileSystem::BeginPrivateReplace(const std::string& path) {
  return note_->Took(StartReplacement(path, newFileMode_, kOwnerOnly, note_, listings_, staged_),
                     path);
}

bool PosixFileSystem::Remove(const std::string& path) {
  staged_->Forget(path);
  releases_->FinishAll();
  if (!note_->Took(::unlink(path.c_str()) == 0, path)) return false;
  listings_->Removed(path);
  return true;
}

namespace {

RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameResult::kDone;
  }
  if (errno == EEXIST) return RenameResult::kTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return RenameResult::kFailed;
#endif
  // Without the no-replace rename, a hard link takes the name only while it
  // is free.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return RenameResult::kDone;
  }
  if (errno == EEXIST) return RenameResult::kTaken;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return RenameResult::kFailed;
  // A file system with neither (a FAT stick): the name is looked at first,
  // which is the best it allows.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return RenameResult::kTaken;
  return ::rename(from.c_str(), to.c_str()) == 0 ? RenameResult::kDone : RenameResult::kFailed;
}

}  // namespace

RenameResult PosixFileSystem::RenameToFreeName(const std::string& from, const std::string& to) {
  if (!note_->Took(staged_->Finish(from), to)) return RenameResult::kFailed;
  const RenameResult result = RenameWithoutReplacing(from, to);
  if (result == RenameResult::kDone) {
    // Where the rename was a link and an unlink, the old name may be left.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) listings_->Removed(from);
    listings_->Added(to);
  }
  return result;
}

bool PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (!note_->Took(staged_->Finish(from), to)) return false;
  if (!note_->Took(::rename(from.c_str(), to.c_str()) == 0, to)) return false;
  listings_->Removed(from);
  listings_->Added(to);
  return true;
}

bool PosixFileSystem::FinishStaging(const std::string& tempPath, const std::string& target) {
  return note_->Took(staged_->Finish(tempPath), target);
}

bool PosixFileSystem::SyncDirectory(const std::string& dir) {
  return note_->Took(FlushDirectory(dir), dir);
}

LockAttempt PosixFileSystem::TryLock(const std::string& path) {
  // O_NOFOLLOW and O_NONBLOCK: a link is never taken for the lock file, and a
  // FIFO under the name cannot make the open wait.
  constexpr int kLockFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = Retry([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | kLockFlags, newFileMode_); });
  // flock does not care how the file is open, so a lock file that exists in a
  // directory the user may not write still locks.
  if (fd < 0) fd = Retry([&] { return ::open(path.c_str(), O_RDONLY | kLockFlags); });
  if (fd < 0) {
    // Something that is not a file holds the name: a link, or a directory.
    struct stat st {};
    const bool taken = ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    return {taken ? LockResult::kNotRegular : LockResult::kUnavailable, nullptr};
  }
  listings_->Added(path);
  auto lock = std::make_unique<PosixFileLock>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {LockResult::kNotRegular, nullptr};
  if (Retry([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
    return {LockResult::kTaken, std::move(lock)};
  }
  return {errno == EWOULDBLOCK ? LockResult::kBusy : LockResult::kUnavailable, nullptr};
}

namespace {

// The names in `base` that `keep` keeps, sorted; nullopt when it cannot be
// read (noted).
template <typename Keep>
std::optional<std::vector<std::string>> ListKept(FailureNote& note, const std::string& base,
                                                 Keep keep) {
  DIR* stream = ::opendir(base.c_str());
  if (!note.Took(stream != nullptr, base)) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != ".." && keep(*entry)) names.emplace_back(name);
  }
  ::closedir(stream);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<std::vector<std::string>> PosixFileSystem::ListDirectory(const std::string& dir) {
  const std::string base = dir.empty() ? std::string(".") : dir;
  return ListKept(*note_, base, [&base](const dirent& entry) {
  // The entry's type, where the file system gives it, saves a stat for
  // each name; a link is followed, as every lookup follows it.
#ifdef DT_REG
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
#endif
    struct stat st {};
    std::string full = base;
    full.append("/").append(entry.d_name);
    return ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  });
}

std::optional<std::vector<std::string>> PosixFileSystem::ListNames(const std::string& dir) {
  return listings_->NamesIn(dir.empty() ? std::string(".") : dir, [this](const std::string& base) {
    return ListKept(*note_, base, [](const dirent&) { return true; });
  });
}

void PosixFileSystem::KeepListings(bool keep) { listings_->Keep(keep); }

std::optional<FileStatus> PosixFileSystem::Stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStatus{S_ISREG(st.st_mode),
                    (st.st_mode & kAnyWriteBit) == 0,
                    static_cast<std::uint64_t>(st.st_size),
                    static_cast<std::uint64_t>(st.st_dev),
                    static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_mtime)};
}

bool PosixFileSystem::Missing(const std::string& path) {
  struct stat st {};
  // Any other failure (EACCES on a directory on the way, EIO) leaves the
  // question open, and an open question is not a missing file.
  return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

FailureDetail PosixFileSystem::LastFailure() const { return note_->Last(); }

bool PosixFileSystem::SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace tavik
