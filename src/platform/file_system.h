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

namespace tavik {

struct FileStatus {
  bool regular = false;   // a regular file, or a link to one
  bool readOnly = false;  // no write permission bit at all (mode & 0222 == 0)
  std::uint64_t size = 0;
};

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
  virtual bool Sync() = 0;
};

// The new content of a file, written beside it under a temporary name. Only
// Commit puts it in place; destroying it uncommitted removes the temporary
// file and leaves the old file as it was.
class ReplacementFile : public ByteSink {
 public:
  // Flushes the new content to disk, renames it over the old name (keeping the
  // old file's permission bits) and flushes the directory.
  virtual bool Commit() = 0;
};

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
  // Opens an existing regular file that is not read-only for reading and
  // writing; never creates it.
  virtual std::unique_ptr<RandomAccessFile> OpenForUpdate(const std::string& path) = 0;
  // Creates a new empty file for reading and writing; fails if the name exists.
  virtual std::unique_ptr<RandomAccessFile> CreateForUpdate(const std::string& path) = 0;
  // Starts the atomic replacement (or creation) of a file. Fails at once for a
  // read-only file, which is never replaced.
  virtual std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Names of the regular files in a directory ("" is the working directory).
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& dir) = 0;
  virtual std::optional<FileStatus> Stat(const std::string& path) = 0;
};

}  // namespace tavik
