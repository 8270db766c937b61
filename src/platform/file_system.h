// The file services Tavik needs, as an interface so that tests can swap in a
// file system that fails on purpose. PosixFileSystem is the only code that
// calls the operating system for files; everything above works through this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tavik {

struct FileStatus {
  bool regular = false;   // a regular file, or a link to one
  bool readOnly = false;  // no write permission bit at all (mode & 0222 == 0)
  std::uint64_t size = 0;
  // Which file the name leads to, after links; 0 and 0 when the file system
  // cannot tell.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified = 0;  // last modification, in seconds since the epoch
};

// Whether two names lead to one and the same file. False when either file
// system cannot tell.
inline bool SameFile(const FileStatus& a, const FileStatus& b) {
  return a.inode != 0 && a.device == b.device && a.inode == b.inode;
}

// A file read from start to end.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Reads up to buffer.size() bytes: 0 at the end of the file, nullopt on failure.
  virtual std::optional<std::size_t> Read(std::span<char> buffer) = 0;
};

// Anything that takes bytes in order: a file being replaced, or a file being
// appended to.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Append(std::string_view data) = 0;
};

// A file opened for reading and writing in place (records, appended lines).
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  virtual std::optional<std::uint64_t> Size() = 0;
  // Reads up to buffer.size() bytes at offset; fewer only at the end of the file.
  virtual std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<char> buffer) = 0;
  virtual bool WriteAt(std::uint64_t offset, std::string_view data) = 0;
  virtual bool Truncate(std::uint64_t size) = 0;
  // Starts flushing what was written, in the background where it can, so
  // that several files flush at once; the Sync that must follow waits for it.
  virtual void StartSync() {}
  virtual bool Sync() = 0;
};

// The new content of a file, written beside it under a temporary name. Only
// Commit puts it in place; destroying it uncommitted removes the temporary
// file and leaves the old file as it was.
class ReplacementFile : public ByteSink {
 public:
  // The temporary name the new content is written under, from the start.
  virtual const std::string& TempPath() const = 0;
  // Flushes the new content to disk, renames it over the old name (keeping the
  // old file's permission bits) and flushes the directory.
  virtual bool Commit() = 0;

  // Where a staged replacement waits for its rename.
  struct Staged {
    std::string tempPath;  // the flushed new content, under its temporary name
    std::string target;    // the name it is to be renamed over
  };
  // Keeps the new content (with the old file's permission bits) under its
  // temporary name, for a journal to rename once the whole change is on
  // disk, and starts flushing it: the content is on disk once
  // FileSystem::FinishStaging has said so for the temporary name, which a
  // commit must ask before the journal names the file. Afterwards the file is
  // no longer removed on destruction.
  virtual std::optional<Staged> Stage() = 0;
};

// An exclusive lock on a lock file, held until it is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class LockResult {
  kTaken,        // the lock is held
  kBusy,         // another process holds it
  kUnavailable,  // the lock file cannot be created or locked here
  kNotRegular    // the name is a link, a directory or another non-file: no lock at all
};

struct LockAttempt {
  LockResult result = LockResult::kUnavailable;
  std::unique_ptr<FileLock> lock;  // set when taken
};

enum class RenameResult { kDone, kTaken, kFailed };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a regular file for reading; nullptr when it cannot be opened.
  virtual std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) = 0;
  // The same, for a file read for the last time before it is deleted: what
  // has been read need not stay in memory.
  virtual std::unique_ptr<SequentialFile> OpenForLastReading(const std::string& path) {
    return OpenForReading(path);
  }
  // Opens a regular file for reading at offsets on a worker thread: it
  // shares nothing with the other files of this file system, and its
  // failures are not noted for LastFailure. nullptr when it cannot be
  // opened, and from a file system whose files cannot be read from another
  // thread; the caller then reads on its own thread.
  virtual std::unique_ptr<RandomAccessFile> OpenForReadingOnAWorker(const std::string& /*path*/) {
    return nullptr;
  }
  // Opens an existing regular file that is not read-only for reading and
  // writing; never creates it.
  virtual std::unique_ptr<RandomAccessFile> OpenForUpdate(const std::string& path) = 0;
  // Creates a new empty file for reading and writing; fails if the name exists.
  virtual std::unique_ptr<RandomAccessFile> CreateForUpdate(const std::string& path) = 0;
  // The same for a file that only its owner may read and write (mode 0600).
  virtual std::unique_ptr<RandomAccessFile> CreatePrivateForUpdate(const std::string& path) {
    return CreateForUpdate(path);
  }
  // Starts the atomic replacement (or creation) of a file. Fails at once for a
  // read-only file, which is never replaced.
  virtual std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path) = 0;
  // The same for a file that only its owner may read and write (mode 0600),
  // whatever the permission bits of the file it replaces. A file system that
  // keeps no permission bits makes it as BeginReplace does.
  virtual std::unique_ptr<ReplacementFile> BeginPrivateReplace(const std::string& path) {
    return BeginReplace(path);
  }
  virtual bool Remove(const std::string& path) = 0;
  // Renames a file over another name in the same directory. The directory is
  // not flushed: SyncDirectory makes the new name durable. A staged file's
  // flush is finished first, so that no name ever leads to content that is
  // not on disk.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Renames a file to a name that no entry has yet: kTaken, leaving both as
  // they are, when anything has it (a file, a directory, a link, even a
  // dangling one). The directory is not flushed; a staged file's flush is
  // finished first.
  virtual RenameResult RenameToFreeName(const std::string& from, const std::string& to) = 0;
  // Waits for the flush of the replacement staged under `tempPath`: true once
  // its content is on disk (and at once when nothing is pending under the
  // name), false when the flush failed, noted for `target`, the name the
  // user knows. By default a Stage flushes before it returns.
  virtual bool FinishStaging(const std::string& /*tempPath*/, const std::string& /*target*/) {
    return true;
  }
  // Flushes a directory's entries (new, renamed and removed names) to disk.
  virtual bool SyncDirectory(const std::string& dir) = 0;
  // Tries once, without waiting, to lock `path` exclusively, creating the
  // file when it is missing; the file is never replaced or deleted. A
  // symbolic link is not followed: a link or anything else but a regular
  // file under the name is kNotRegular, never a lock.
  virtual LockAttempt TryLock(const std::string& path) = 0;
  // Names of the regular files in a directory ("" is the working directory).
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& dir) = 0;
  // Every name in `dir`, whatever it names (file, directory or other), in
  // byte order; nullopt when it cannot be read.
  virtual std::optional<std::vector<std::string>> ListNames(const std::string& dir) = 0;
  // While kept (one command's hold on the world), ListNames may answer from
  // the listing it made first, changed by the names made, renamed and
  // removed through this file system since; stopping forgets them all. A
  // file system that keeps none lists every time.
  virtual void KeepListings(bool /*keep*/) {}
  virtual std::optional<FileStatus> Stat(const std::string& path) = 0;
  // True only when nothing has the name (a link that leads nowhere counts
  // as nothing). A file that fails to open counts as missing only then: one
  // that is there but cannot be read (no read permission, an I/O error) must
  // never be taken for missing and replaced by defaults. By default, what
  // Stat cannot see.
  virtual bool Missing(const std::string& path) { return !Stat(path); }
  // Whether two paths name one existing file (through links, or two spellings
  // of one directory). By default the paths are compared as written.
  virtual bool SameFile(const std::string& a, const std::string& b);

  // Where and why the last operation failed, when the last operation on this
  // file system or on a file it opened failed; empty after one that went
  // well, and from a file system that cannot tell.
  virtual FailureDetail LastFailure() const { return {}; }
};

// The directory part of a path: "." for a bare name.
inline std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The last step of a path, the name in its directory: "a/b.txt" is "b.txt".
inline std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The path without "./" steps and doubled slashes: "./a//b" is "a/b".
std::string WithoutDotSteps(const std::string& path);

inline bool FileSystem::SameFile(const std::string& a, const std::string& b) {
  return WithoutDotSteps(a) == WithoutDotSteps(b);
}

enum class PiecesRead {
  kToTheEnd,    // every byte was handed over
  kReadFailed,  // a read failed
  kStopped      // the taker stopped the reading
};

// Hands the rest of a file's bytes to `take` piece by piece, for as long as
// it returns true.
template <typename Take>
PiecesRead ReadEveryPiece(SequentialFile& file, const Take& take) {
  char buffer[64 * 1024];
  for (;;) {
    const auto n = file.Read(buffer);
    if (!n) return PiecesRead::kReadFailed;
    if (*n == 0) return PiecesRead::kToTheEnd;
    if (!take(std::string_view(buffer, *n))) return PiecesRead::kStopped;
  }
}

}  // namespace tavik
