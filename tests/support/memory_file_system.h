// A FileSystem held in memory, for tests and fuzz targets that must not pay
// for a disk, and for crash tests: it knows what a real disk would keep if
// the machine stopped now. A file's bytes count as flushed up to its last
// Sync or Commit, and a staged file's once FinishStaging or a rename of it
// has finished its flush; a name that was created, renamed or removed counts
// as flushed once its directory was flushed (Commit flushes it, as the POSIX
// file system's does). Crash() throws away everything else.
//
// It behaves as PosixFileSystem does where Tavik relies on it: names are
// exact (letter case is looked up above this layer), a read-only file cannot
// be opened for update nor replaced, a replacement is written under a
// ".tavik-XXXXXX" name beside its target, listings are sorted and hold
// regular files only (ListNames: every name, directories too), and a lock
// held elsewhere is busy. Links and permission bits other than read-only are
// not modelled.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tavik::testing {

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Setting up and looking at a world. These are durable at once and are not
  // counted as operations.
  void MakeDirectory(const std::string& dir);
  void WriteFile(const std::string& path, std::string_view content);
  void SetReadOnly(const std::string& path, bool readOnly = true);
  // The content as a program would read it now; nullopt when missing.
  std::optional<std::string> ReadFile(const std::string& path) const;
  // Every file of every directory with its present content, by full path.
  std::map<std::string, std::string> Snapshot() const;

  // At most this many bytes per SequentialFile::Read (0: no limit), so
  // callers meet short reads.
  void SetReadPiece(std::size_t bytes) { readPiece_ = bytes; }

  // Crash mode. Operations that change or flush anything are counted: opens
  // that create, writes, truncations, flushes, commits, stages, removals,
  // renames, directory flushes and lock files created. From change number `n`
  // on (counted from 1 since this call; 0 never) every operation fails, reads
  // and looks included, as if the process were gone.
  void StopAt(std::uint64_t n);
  bool Stopped() const { return stopped_; }
  std::uint64_t ChangeCount() const { return changes_; }
  // The machine restarts: every file goes back to its last flushed bytes,
  // every directory to its last flushed names, files and locks opened before
  // stop working, and operations work again (nothing is stopped).
  void Crash();

  std::unique_ptr<SequentialFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> OpenForUpdate(const std::string& path) override;
  std::unique_ptr<RandomAccessFile> CreateForUpdate(const std::string& path) override;
  std::unique_ptr<ReplacementFile> BeginReplace(const std::string& path) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  RenameResult RenameToFreeName(const std::string& from, const std::string& to) override;
  bool FinishStaging(const std::string& tempPath, const std::string& target) override;
  bool SyncDirectory(const std::string& dir) override;
  LockAttempt TryLock(const std::string& path) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& dir) override;
  std::optional<std::vector<std::string>> ListNames(const std::string& dir) override;
  std::optional<FileStatus> Stat(const std::string& path) override;

  struct Node;
  struct Directory;

 private:
  friend class MemorySequentialFile;
  friend class MemoryRandomAccessFile;
  friend class MemoryReplacementFile;

  bool Alive(std::uint64_t epoch) const { return !stopped_ && epoch == epoch_; }
  // Counts a change; false when it must fail.
  bool Change(std::uint64_t epoch);
  Directory* FindDirectory(const std::string& dir) const;
  std::shared_ptr<Node> FindFile(const std::string& path) const;
  bool MoveEntry(const std::string& from, const std::string& to);
  // A staged file's content is on disk from now on.
  static void FinishFlush(Node& node);

  std::map<std::string, std::unique_ptr<Directory>> dirs_;
  std::uint64_t stopAt_ = 0;
  std::uint64_t changes_ = 0;
  bool stopped_ = false;
  std::uint64_t epoch_ = 0;  // one per boot: what was opened before a crash is gone
  std::uint64_t nextTemp_ = 0;
  std::uint64_t nextLockHolder_ = 0;
  std::size_t readPiece_ = 0;
};

// A file read from memory on its own, without a file system around it,
// handing out at most `piece` bytes per read (0: no limit).
std::unique_ptr<SequentialFile> MemoryFile(std::string bytes, std::size_t piece = 0);

}  // namespace tavik::testing
