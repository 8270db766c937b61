/*
 * Checks the in-memory file system in two ways: what survives Crash() after various mixes of
 * writes, flushes, renames, stagings and commits, and whether ordinary use gives the results Tavik
 * relies on from a POSIX disk. The helpers use the FileSystem interface alone, while the starting
 * worlds come from WriteFile and MakeDirectory, which are durable at once and not counted as
 * changes. The crash table compares the whole Snapshot(), so a leftover temporary name fails a
 * case as surely as a lost file. The other crash tests use StopAt() to cut a sequence at a chosen
 * change number.
 */
#include "memory_file_system.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace tavik::testing {
namespace {

// Reads in pieces of at most four bytes, so a longer file takes several reads. Zero bytes mean the
// end; a failed read leaves the loop and gives nullopt, not the part read so far.
std::optional<std::string> ReadThrough(FileSystem& files, const std::string& path) {
  auto file = files.OpenForReading(path);
  if (!file) return std::nullopt;
  std::string content;
  std::array<char, 4> buffer{};
  while (const auto n = file->Read(buffer)) {
    if (*n == 0) return content;
    content.append(buffer.data(), *n);
  }
  return std::nullopt;
}

// Writes at the file's present size and does not flush, so a crash takes the bytes back. A missing
// or read-only file gives no handle, hence no size, and the result is false.
bool Append(FileSystem& files, const std::string& path, std::string_view data) {
  auto file = files.OpenForUpdate(path);
  const auto size = file ? file->Size() : std::nullopt;
  return size && file->WriteAt(*size, data);
}

bool AppendAndSync(FileSystem& files, const std::string& path, std::string_view data) {
  auto file = files.OpenForUpdate(path);
  const auto size = file ? file->Size() : std::nullopt;
  return size && file->WriteAt(*size, data) && file->Sync();
}

// Flushes the bytes but not the directory: after a crash the new name is gone unless the caller
// also calls SyncDirectory.
bool Create(FileSystem& files, const std::string& path, std::string_view data) {
  auto file = files.CreateForUpdate(path);
  return file && file->WriteAt(0, data) && file->Sync();
}

// The replacement object is destroyed on return, yet a staged file stays under its temporary name.
// The returned tempPath and target are what FinishStaging and Rename need to carry on from there.
std::optional<ReplacementFile::Staged> StageNew(FileSystem& files, const std::string& path,
                                                std::string_view data) {
  auto file = files.BeginReplace(path);
  if (!file || !file->Append(data)) return std::nullopt;
  return file->Stage();
}

// What a crash keeps of each kind of change: the world is "d/a" holding
// "old" and "d/b" holding "other", both on disk; a case makes its changes,
// the machine stops, and the files are looked at again.
struct CrashCase {
  const char* name;
  std::function<void(MemoryFileSystem&)> change;
  std::map<std::string, std::string> after;  // every file after the crash
};

TEST(MemoryFileSystemCrash, KeepsWhatWasFlushedOnly) {
  const CrashCase cases[] = {
      {"unflushed append lost",
       [](auto& fs) { Append(fs, "d/a", "new"); },
       {{"d/a", "old"}, {"d/b", "other"}}},
      {"synced append kept",
       [](auto& fs) { AppendAndSync(fs, "d/a", "new"); },
       {{"d/a", "oldnew"}, {"d/b", "other"}}},
      {"synced append, unflushed one after it lost",
       [](auto& fs) {
         // The flushed length is now 6 ("oldnew"); "er" goes in at offset 6 and is cut off again
         // by the crash.
         AppendAndSync(fs, "d/a", "new");
         Append(fs, "d/a", "er");
       },
       {{"d/a", "oldnew"}, {"d/b", "other"}}},
      {"new file's name lost without its directory's flush",
       [](auto& fs) { Create(fs, "d/n", "mail"); },
       {{"d/a", "old"}, {"d/b", "other"}}},
      {"new file kept with its directory's flush",
       [](auto& fs) {
         Create(fs, "d/n", "mail");
         fs.SyncDirectory("d");
       },
       {{"d/a", "old"}, {"d/b", "other"}, {"d/n", "mail"}}},
      {"new name flushed before its bytes: there, but empty",
       [](auto& fs) {
         // Nothing calls Sync on this file, so its flushed length is still 0 when the directory
         // flush makes the name durable.
         auto file = fs.CreateForUpdate("d/n");
         file->WriteAt(0, "mail");
         fs.SyncDirectory("d");
       },
       {{"d/a", "old"}, {"d/b", "other"}, {"d/n", ""}}},
      {"rename reverted",
       [](auto& fs) { fs.Rename("d/a", "d/b"); },
       {{"d/a", "old"}, {"d/b", "other"}}},
      {"rename kept with its directory's flush",
       [](auto& fs) {
         fs.Rename("d/a", "d/b");
         fs.SyncDirectory("d");
       },
       {{"d/b", "old"}}},
      {"removal reverted", [](auto& fs) { fs.Remove("d/a"); }, {{"d/a", "old"}, {"d/b", "other"}}},
      {"removal kept with its directory's flush",
       [](auto& fs) {
         fs.Remove("d/a");
         fs.SyncDirectory("d");
       },
       {{"d/b", "other"}}},
      {"staged file's name lost without its directory's flush",
       [](auto& fs) { StageNew(fs, "d/a", "new"); },
       {{"d/a", "old"}, {"d/b", "other"}}},
      {"staged file's name kept with its directory's flush, but not its bytes",
       [](auto& fs) {
         StageNew(fs, "d/a", "new");
         fs.SyncDirectory("d");
       },
       {{"d/a", "old"}, {"d/b", "other"}, {"d/.tavik-000001", ""}}},
      {"staged file kept under its temporary name once its flush is finished",
       [](auto& fs) {
         const auto staged = StageNew(fs, "d/a", "new");
         fs.FinishStaging(staged->tempPath, staged->target);
         fs.SyncDirectory("d");
       },
       {{"d/a", "old"}, {"d/b", "other"}, {"d/.tavik-000001", "new"}}},
      // The rename finishes the flush first, as the POSIX file system's does.
      {"staged file renamed but its directory not flushed",
       [](auto& fs) {
         const auto staged = StageNew(fs, "d/a", "new");
         // Makes the temporary name durable before the rename. The rename itself is not flushed,
         // so the crash undoes it and the temporary name returns, but holding "new", since the
         // flush of the bytes is not undone.
         fs.SyncDirectory("d");
         fs.Rename(staged->tempPath, staged->target);
       },
       {{"d/a", "old"}, {"d/b", "other"}, {"d/.tavik-000001", "new"}}},
      {"committed replacement kept",
       [](auto& fs) {
         auto file = fs.BeginReplace("d/a");
         file->Append("new");
         file->Commit();
       },
       {{"d/a", "new"}, {"d/b", "other"}}},
      {"replacement written but not committed",
       [](auto& fs) {
         auto file = fs.BeginReplace("d/a");
         file->Append("new");
         fs.SyncDirectory("d");  // the temporary name is on disk...
       },                        // ...and its removal, when `file` goes, is not
       {{"d/a", "old"}, {"d/b", "other"}, {"d/.tavik-000001", ""}}},
      {"a flush of another directory keeps nothing here",
       [](auto& fs) {
         Create(fs, "d/n", "mail");
         fs.SyncDirectory(".");
       },
       {{"d/a", "old"}, {"d/b", "other"}}},
  };
  for (const CrashCase& c : cases) {
    // A new file system per case also restarts the numbering of temporary names, which is why each
    // case that stages or replaces can expect ".tavik-000001".
    MemoryFileSystem fs;
    fs.WriteFile("d/a", "old");
    fs.WriteFile("d/b", "other");
    c.change(fs);
    fs.Crash();
    EXPECT_EQ(fs.Snapshot(), c.after) << c.name;
  }
}

TEST(MemoryFileSystemCrash, StopsAtTheNthChangeAndEverythingAfterFails) {
  MemoryFileSystem fs;
  fs.WriteFile("a", "old");
  fs.StopAt(3);
  auto file = fs.OpenForUpdate("a");  // opening an existing file changes nothing
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->WriteAt(3, "1"));  // change 1
  EXPECT_TRUE(file->Sync());           // change 2
  EXPECT_FALSE(file->WriteAt(4, "2")) << "change 3: the process is gone";
  EXPECT_TRUE(fs.Stopped());
  EXPECT_EQ(file->Size(), std::nullopt);
  EXPECT_EQ(ReadThrough(fs, "a"), std::nullopt);
  EXPECT_EQ(fs.Stat("a"), std::nullopt);
  EXPECT_FALSE(fs.Remove("a"));
  EXPECT_EQ(fs.ChangeCount(), 3u) << "later attempts are not counted";

  fs.Crash();
  EXPECT_FALSE(fs.Stopped());
  // The Sync at change 2 had flushed four bytes; the refused write at offset 4 never reached the
  // file.
  EXPECT_EQ(ReadThrough(fs, "a"), "old1");
  EXPECT_FALSE(file->WriteAt(0, "x")) << "a file opened before the crash stays dead";
  EXPECT_TRUE(Append(fs, "a", "3")) << "after the restart everything works";
}

TEST(MemoryFileSystemCrash, AKilledReplacementLeavesItsTemporaryFile) {
  MemoryFileSystem fs;
  fs.WriteFile("a", "old");
  fs.StopAt(4);  // open, write, flush; the rename never happens
  {
    // The enclosing scope destroys the replacement before the snapshot is taken. Its clean-up
    // cannot remove anything once the file system has stopped, so the temporary file stays beside
    // the untouched target.
    auto file = fs.BeginReplace("a");
    ASSERT_TRUE(file && file->Append("new"));
    EXPECT_FALSE(file->Commit());
  }
  // Snapshot() still answers while the file system is stopped. No Crash() came first, so this is
  // the present content, not the flushed one.
  EXPECT_EQ(fs.Snapshot(),
            (std::map<std::string, std::string>{{".tavik-000001", "new"}, {"a", "old"}}));
}

TEST(MemoryFileSystem, BehavesAsThePosixOneWhereTavikReliesOnIt) {
  MemoryFileSystem fs;
  fs.WriteFile("host/PLAYER.DAT", "records");
  fs.WriteFile("host/BAR.TXT", "bar");
  fs.MakeDirectory("host/sub");
  fs.SetReadOnly("host/BAR.TXT");

  EXPECT_EQ(fs.ListDirectory("host"), (std::vector<std::string>{"BAR.TXT", "PLAYER.DAT"}))
      << "sorted, regular files only";
  EXPECT_EQ(fs.ListDirectory(""), (std::vector<std::string>{})) << "the working directory";
  EXPECT_EQ(fs.ListDirectory("nowhere"), std::nullopt);
  EXPECT_EQ(fs.Stat("host/bar.txt"), std::nullopt) << "names are exact";
  // The doubled slash here, and the trailing one below, must lead to the same entries as the plain
  // paths.
  const auto status = fs.Stat("host//BAR.TXT");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->regular && status->readOnly);
  EXPECT_EQ(status->size, 3u);
  EXPECT_FALSE(fs.Stat("host/sub/")->regular);

  EXPECT_FALSE(fs.OpenForUpdate("host/BAR.TXT")) << "read-only";
  EXPECT_FALSE(fs.BeginReplace("host/BAR.TXT")) << "a read-only file is never replaced";
  EXPECT_EQ(ReadThrough(fs, "host/BAR.TXT"), "bar");
  EXPECT_FALSE(fs.OpenForReading("host/sub")) << "a directory is no file";
  EXPECT_FALSE(fs.OpenForUpdate("host/missing"));
  EXPECT_FALSE(fs.CreateForUpdate("host/PLAYER.DAT")) << "never over an existing name";
  EXPECT_FALSE(fs.CreateForUpdate("nowhere/x"));

  auto replacement = fs.BeginReplace("host/PLAYER.DAT");
  ASSERT_TRUE(replacement && replacement->Append("new"));
  const auto names = fs.ListDirectory("host");
  ASSERT_EQ(names->size(), 3u);
  // Seven characters of prefix and six more make 13; '.' sorts before the capital letters, so the
  // temporary name comes first.
  EXPECT_TRUE(names->front().starts_with(".tavik-") && names->front().size() == 13)
      << names->front();
  replacement.reset();
  EXPECT_EQ(fs.ListDirectory("host")->size(), 2u) << "an uncommitted replacement goes";
  EXPECT_EQ(fs.ReadFile("host/PLAYER.DAT"), "records");

  fs.SetReadPiece(2);
  auto reading = fs.OpenForReading("host/PLAYER.DAT");
  // Room for all seven bytes of "records", so the limit of 2 is what cuts the read short.
  std::array<char, 8> buffer{};
  EXPECT_EQ(reading->Read(buffer), std::optional<std::size_t>(2)) << "short reads on request";
}

TEST(MemoryFileSystem, LocksAreTakenOnceAndCreateTheirFile) {
  MemoryFileSystem fs;
  fs.MakeDirectory("host");
  LockAttempt first = fs.TryLock("host/tavik.lck");
  EXPECT_EQ(first.result, LockResult::kTaken);
  EXPECT_EQ(fs.ReadFile("host/tavik.lck"), "");
  EXPECT_EQ(fs.TryLock("host/tavik.lck").result, LockResult::kBusy);
  EXPECT_EQ(fs.TryLock("nowhere/tavik.lck").result, LockResult::kUnavailable);
  first.lock.reset();
  // The lock sits in a temporary and is freed as the statement ends, so the next TryLock on this
  // name succeeds.
  EXPECT_EQ(fs.TryLock("host/tavik.lck").result, LockResult::kTaken);

  // A crash lets every lock go; a lock object from before it frees nothing.
  LockAttempt old = fs.TryLock("host/tavik.lck");
  ASSERT_EQ(old.result, LockResult::kTaken);
  fs.Crash();
  LockAttempt fresh = fs.TryLock("host/tavik.lck");
  EXPECT_EQ(fresh.result, LockResult::kTaken);
  // Releases a lock from before the crash while `fresh` holds the same name; if that freed the
  // name, the attempt below would be taken instead of busy.
  old.lock.reset();
  EXPECT_EQ(fs.TryLock("host/tavik.lck").result, LockResult::kBusy);
}

}  // namespace
}  // namespace tavik::testing
