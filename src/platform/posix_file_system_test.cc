/*
 * Exercises PosixFileSystem on real files and checks most results by other means, such as stat,
 * directory listings and the process's open descriptors. A replacement is followed from its begin
 * through its appends to a commit, a stage or its abandonment, with the target read along the way.
 * Descriptor counts show when staged flushes and last readings let go of their files, so those
 * tests compare with a count taken beforehand. The failure tests ask for LastFailure after the
 * failed call and before the next opening, since one that succeeds clears it.
 */
#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "temp_dir.h"

namespace tavik {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Follows links, and gives 0 when the stat fails, because the struct starts out zeroed.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask drops the file type: a regular file's 0100640 becomes 0640.
  return st.st_mode & 07777;
}

// The iterator gives names in no particular order, so they are sorted for comparison. Hidden names
// are included, which lets a leftover temporary file show up.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicReplace, CommitPutsNewContentInPlaceAndKeepsPermissionBits) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "bar.txt", "old");
  ::chmod((dir / "bar.txt").c_str(), 0640);
  auto file = files.BeginReplace(dir / "bar.txt");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Append("new "));
  ASSERT_TRUE(file->Append("content"));
  EXPECT_EQ(ReadFile(dir / "bar.txt"), "old") << "nothing changes before the commit";
  ASSERT_TRUE(file->Commit());
  // Destroyed before the checks, so that they also cover what the destructor does after a commit:
  // it must neither undo the new content nor leave a second name behind.
  file.reset();
  EXPECT_EQ(ReadFile(dir / "bar.txt"), "new content");
  // Under a umask of 022 a plain new file would get 0644, so 0640 has to come from the file that
  // was replaced.
  EXPECT_EQ(ModeOf(dir / "bar.txt"), 0640u);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"bar.txt"});
}

TEST(AtomicReplace, AbandonedReplacementLeavesOldFileAndNoTemporary) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "dirt.txt", "old");
  {
    auto file = files.BeginReplace(dir / "dirt.txt");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Append("half"));
    EXPECT_EQ(Entries(dir.path()).size(), 2u);
    // The dot sorts before the d of dirt.txt, so the temporary is entry 0. It lies in the target's
    // own directory, and so on the same file system, which a rename needs.
    EXPECT_EQ(Entries(dir.path())[0].substr(0, 7), ".tavik-");
  }
  EXPECT_EQ(ReadFile(dir / "dirt.txt"), "old");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"dirt.txt"});
}

TEST(AtomicReplace, ReadOnlyFileIsNeverReplaced) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "tkdata.out", "keep");
  testing::MakeReadOnly(dir / "tkdata.out");
  // A rename asks for write permission on the directory, not on the file it replaces, so the
  // system alone would let a read-only file be overwritten. The refusal has to come from
  // BeginReplace.
  EXPECT_FALSE(files.BeginReplace(dir / "tkdata.out"));
  EXPECT_EQ(ReadFile(dir / "tkdata.out"), "keep");
}

TEST(AtomicReplace, NewFileIsCreated) {
  TempDir dir;
  PosixFileSystem files;
  auto file = files.BeginReplace(dir / "tavik.dat");
  ASSERT_TRUE(file && file->Append("-1\r\n") && file->Commit());
  EXPECT_EQ(ReadFile(dir / "tavik.dat"), "-1\r\n");
}

TEST(AtomicReplace, PrivateReplacementIsForTheOwnerOnlyWhateverTheOldMode) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "old.dat", "old");
  ::chmod((dir / "old.dat").c_str(), 0666);
  // The first name exists with 0666, which an ordinary replacement would keep; the second does not
  // exist, so its mode comes from the creation alone. Both must end at 0600.
  for (const char* name : {"old.dat", "new.dat"}) {
    auto file = files.BeginPrivateReplace(dir / name);
    ASSERT_TRUE(file && file->Append("private") && file->Commit()) << name;
    EXPECT_EQ(ReadFile(dir / name), "private");
    EXPECT_EQ(ModeOf(dir / name), 0600u) << name;
  }
}

TEST(AtomicReplace, LinkedFileIsReplacedThroughTheLink) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "real.txt", "old");
  std::filesystem::create_symlink(dir / "real.txt", dir / "bar.txt");
  auto file = files.BeginReplace(dir / "bar.txt");
  ASSERT_TRUE(file && file->Append("new") && file->Commit());
  // Renaming onto the link's own name would put a regular file in its place and leave real.txt
  // old, so the link has to be resolved before the rename.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "bar.txt"));
  EXPECT_EQ(ReadFile(dir / "real.txt"), "new");
}

TEST(OpenForUpdate, RefusesReadOnlyFilesDirectoriesAndMissingFiles) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "keza.dat", "");
  WriteFile(dir / "locked.dat", "");
  testing::MakeReadOnly(dir / "locked.dat");
  testing::MakeDirectory(dir / "folder");
  EXPECT_TRUE(files.OpenForUpdate(dir / "keza.dat"));
  EXPECT_FALSE(files.OpenForUpdate(dir / "locked.dat"));
  EXPECT_FALSE(files.OpenForUpdate(dir / "folder"));
  EXPECT_FALSE(files.OpenForUpdate(dir / "missing.dat"));
  EXPECT_TRUE(files.OpenForReading(dir / "locked.dat")) << "read-only files can be read";
  // The system lets a directory be opened read-only and fails at the first read, so this refusal
  // needs a check of its own.
  EXPECT_FALSE(files.OpenForReading(dir / "folder"));
}

TEST(ListDirectory, ListsRegularFilesAndLinksToThemSorted) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "b", "");
  WriteFile(dir / "A", "");
  testing::MakeDirectory(dir / "sub");
  std::filesystem::create_symlink(dir / "b", dir / "c");
  std::filesystem::create_symlink(dir / "sub", dir / "d");
  const auto names = files.ListDirectory(dir.path());
  ASSERT_TRUE(names);
  // Byte order puts A (65) before b (98). The link c leads to a regular file and is listed; sub is
  // a directory and d leads to one, so both are left out.
  EXPECT_EQ(*names, (std::vector<std::string>{"A", "b", "c"}));
}

TEST(AtomicReplace, StageKeepsTheFlushedContentUnderItsTemporaryName) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "bar.txt", "old");
  ::chmod((dir / "bar.txt").c_str(), 0640);
  // Lives outside the block, so the two paths outlast the replacement that staged them.
  std::optional<ReplacementFile::Staged> staged;
  {
    auto file = files.BeginReplace(dir / "bar.txt");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Append("new"));
    staged = file->Stage();
    ASSERT_TRUE(staged);
  }
  EXPECT_EQ(ReadFile(dir / "bar.txt"), "old") << "nothing is renamed yet";
  EXPECT_EQ(ReadFile(staged->tempPath), "new") << "destroying it keeps the staged file";
  EXPECT_EQ(staged->target, dir / "bar.txt");
  ASSERT_TRUE(files.Rename(staged->tempPath, staged->target));
  // The new name is sure to survive a crash only once its directory has been flushed too.
  EXPECT_TRUE(files.SyncDirectory(dir.path()));
  EXPECT_EQ(ReadFile(dir / "bar.txt"), "new");
  EXPECT_EQ(ModeOf(dir / "bar.txt"), 0640u);
}

// The iterator holds a descriptor on /proc/self/fd while it counts, so the result is one too high.
// Use it only to compare one count with another, where the extra one cancels out.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// A staged file stays open, its flush running, until the commit finishes it
// or it is renamed or removed; then nothing of it is left open.
TEST(AtomicReplace, AStagedFlushEndsAtItsFinishItsRenameOrItsRemoval) {
  TempDir dir;
  PosixFileSystem files;
  // Counted after the file system is built, so that only what the staged files hold open makes a
  // difference.
  const std::size_t before = OpenDescriptors();
  std::vector<ReplacementFile::Staged> staged;
  // Each replacement is destroyed at the end of its pass, so the three descriptors counted
  // afterwards belong to the file system's pending flushes.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    auto file = files.BeginReplace(dir / name);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Append(std::string("new ") + name));
    auto entry = file->Stage();
    ASSERT_TRUE(entry);
    staged.push_back(*entry);
  }
  EXPECT_EQ(OpenDescriptors(), before + 3) << "each staged file flushes on";
  for (const auto& entry : staged) {
    EXPECT_EQ(ReadFile(entry.tempPath), "new " + NameOf(entry.target));
  }

  EXPECT_TRUE(files.FinishStaging(staged[0].tempPath, staged[0].target));
  EXPECT_TRUE(files.FinishStaging(staged[0].tempPath, staged[0].target)) << "done already";
  EXPECT_TRUE(files.Rename(staged[1].tempPath, staged[1].target));
  EXPECT_TRUE(files.Remove(staged[2].tempPath));
  // The temporary file is already gone here, so finishing must succeed without looking for it.
  EXPECT_TRUE(files.FinishStaging(staged[2].tempPath, staged[2].target)) << "nothing pending";
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(ReadFile(dir / "b.txt"), "new b.txt");
  EXPECT_EQ(Entries(dir.path()).size(), 2u) << "a's staged file and b";
}

// Reads a file to its end, as the import reads its datafile, and says how
// many bytes it took.
std::size_t ReadToTheEnd(FileSystem& files, const std::string& path) {
  auto file = files.OpenForLastReading(path);
  std::size_t bytes = 0;
  // A failed open counts as 0 bytes, which the callers' comparison with the file size turns into a
  // test failure.
  if (!file) return bytes;
  ReadEveryPiece(*file, [&](std::string_view piece) {
    bytes += piece.size();
    return true;
  });
  // The reader is destroyed on return, so callers count descriptors after the reading has ended.
  return bytes;
}

TEST(LastReading, ThePagesStillBeingDroppedAreDoneBeforeAnyRemovalOrTheEnd) {
  TempDir dir;
  // Counted before the file system exists, because the last check comes after its destruction.
  const std::size_t before = OpenDescriptors();
  const std::size_t size = std::size_t{3} << 20;
  for (const char* name : {"tkdata.1", "tkdata.2"}) WriteFile(dir / name, std::string(size, 'x'));
  {
    PosixFileSystem files;
    ASSERT_EQ(ReadToTheEnd(files, dir / "tkdata.1"), size);
    // The reading is over, but its worker may still hold the file open.
    EXPECT_LE(OpenDescriptors(), before + 1);
    EXPECT_TRUE(files.Remove(dir / "tkdata.1"));
    EXPECT_EQ(OpenDescriptors(), before) << "the release ended before the removal";
    EXPECT_FALSE(std::filesystem::exists(dir / "tkdata.1"));

    // This file is not removed, so only the file system's destructor is left to wait for its
    // release.
    ASSERT_EQ(ReadToTheEnd(files, dir / "tkdata.2"), size);
  }
  EXPECT_EQ(OpenDescriptors(), before) << "and at the end of the file system";
  EXPECT_TRUE(std::filesystem::exists(dir / "tkdata.2"));
}

TEST(FileLocks, ASecondLockWaitsUntilTheFirstIsGoneAndTheFileStays) {
  TempDir dir;
  PosixFileSystem files;
  const std::string path = dir / "tavik.lck";
  LockAttempt first = files.TryLock(path);
  ASSERT_EQ(first.result, LockResult::kTaken);
  // flock locks belong to the open file, so a second open in the same
  // process meets the first lock as another process would.
  EXPECT_EQ(files.TryLock(path).result, LockResult::kBusy);
  // The lock lasts as long as this object, so destroying it is what lets the next attempt succeed.
  first.lock.reset();
  EXPECT_EQ(files.TryLock(path).result, LockResult::kTaken);
  // If unlocking deleted the file, one process could hold a lock on the deleted file while another
  // locked a new file of the same name.
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(FileLocks, ALockFileThatCannotBeMadeIsUnavailable) {
  TempDir dir;
  PosixFileSystem files;
  // Creating a file does not create its parent directory, so the open itself fails; that is told
  // apart from a lock held by someone else.
  EXPECT_EQ(files.TryLock(dir / "missing/tavik.lck").result, LockResult::kUnavailable);
}

TEST(FileLocks, ANameThatIsNoRegularFileIsNeverALock) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "real.lck", "");
  std::filesystem::create_symlink(dir / "real.lck", dir / "linked.lck");
  std::filesystem::create_symlink("nowhere", dir / "dangling.lck");
  std::filesystem::create_directory(dir / "dir.lck");
  // A blocking open of a fifo for reading or writing alone waits for the other end, so an
  // implementation that opened it that way would hang here instead of failing.
  ASSERT_EQ(::mkfifo((dir / "fifo.lck").c_str(), 0600), 0);
  for (const char* name : {"linked.lck", "dangling.lck", "dir.lck", "fifo.lck"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.TryLock(dir / name).result, LockResult::kNotRegular);
  }
  // Nothing was made where the dangling link points.
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  // The target of linked.lck can be locked under its own name, so it was the link that was
  // refused, and that attempt left no lock behind.
  EXPECT_EQ(files.TryLock(dir / "real.lck").result, LockResult::kTaken);
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

// What a failed operation leaves to tell: the path it failed on, with its
// directory, and the system's reason; one that goes well leaves nothing.
TEST(LastFailure, TellsWhereAndWhyTheLastOperationFailed) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "tavikl.dat", "marks");
  ::chmod((dir / "tavikl.dat").c_str(), 0444);
  std::filesystem::create_directory(dir / "tavik.dat");
  const std::string marks = dir / "tavikl.dat";
  const std::string settings = dir / "tavik.dat";
  const std::string mail = dir / "mail3.dat";
  // One operation expected to fail: fails returns true when it did, and path and reason are what
  // LastFailure must then tell.
  struct Case {
    const char* what;
    std::function<bool()> fails;
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      // Read-only stops root too, so its reason is the same for every user.
      {"replace read-only", [&] { return !files.BeginReplace(marks); }, marks, "Permission denied"},
      {"update read-only", [&] { return !files.OpenForUpdate(marks); }, marks, "Permission denied"},
      {"read a directory", [&] { return !files.OpenForReading(settings); }, settings,
       "Is a directory"},
      {"replace a directory", [&] { return !files.BeginReplace(settings); }, settings,
       "Is a directory"},
      {"remove a missing file", [&] { return !files.Remove(mail); }, mail,
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.fails());
    const FailureDetail detail = files.LastFailure();
    EXPECT_EQ(detail.path, c.path);
    EXPECT_EQ(detail.reason, c.reason);
  }
  // A look at the name leaves the reason for the failure before it.
  (void)files.Missing(dir / "mail3.dat");
  EXPECT_EQ(files.LastFailure().path, dir / "mail3.dat");
  EXPECT_TRUE(files.OpenForReading(dir / "tavikl.dat"));
  EXPECT_EQ(files.LastFailure(), FailureDetail{});
}

TEST(LastFailure, NamesARelativePathWithItsDirectory) {
  PosixFileSystem files;
  EXPECT_FALSE(files.OpenForReading("./no-such-dir-here/tavik.dat"));
  // The leading ./ goes and the working directory comes in front: from /tmp the path reads
  // /tmp/no-such-dir-here/tavik.dat.
  EXPECT_EQ(files.LastFailure().path,
            std::filesystem::current_path().string() + "/no-such-dir-here/tavik.dat");
}

// How many of a file's pages are in the page cache.
std::size_t CachedPages(const std::string& path, std::size_t size) {
  // Mapping a file reads none of it, so the measurement does not bring in the pages it counts. The
  // mapping outlives the descriptor, which can be closed at once.
  const int fd = ::open(path.c_str(), O_RDONLY);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  // A failed open ends here too, since mapping descriptor -1 fails. The 0 then looks the same as a
  // file with no cached pages.
  if (map == MAP_FAILED) return 0;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // One byte for each page, rounded up: 10000 bytes at 4096 to a page give 14095 / 4096 = 3.
  std::vector<unsigned char> resident((size + page - 1) / page);
  ::mincore(map, size, resident.data());
  ::munmap(map, size);
  // Only the lowest bit of each byte is defined, so the others are masked off.
  return static_cast<std::size_t>(
      std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

// A file read for the last time is the same file to its reader, and its
// pages leave the cache behind the reader (on a worker), so that deleting
// it has none left to tear down; an ordinary reading leaves them.
TEST(LastReading, ReadsTheWholeFileAndLeavesNoPagesCached) {
  TempDir dir;
  struct statfs where {};
  if (::statfs(dir.path().c_str(), &where) == 0 && where.f_type == TMPFS_MAGIC) {
    GTEST_SKIP() << "a tmpfs file is its pages";
  }
  std::string content;
  // Numbered lines make a lost, repeated or swapped piece change the content. The loop stops just
  // past 20 MiB.
  for (int i = 0; content.size() < (std::size_t{20} << 20); ++i) {
    content += "line " + std::to_string(i) + "\r\n";
  }
  const std::string path = dir / "tkdata.5";
  WriteFile(path, content);
  {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::fsync(fd);  // clean pages, which a release may drop
    ::close(fd);
  }
  PosixFileSystem files;
  // Takes the reader by value, so it is destroyed before the pages are counted. It must not be
  // null.
  const auto readAll = [&](std::unique_ptr<SequentialFile> file) {
    std::string read;
    EXPECT_EQ(ReadEveryPiece(*file,
                             [&](std::string_view piece) {
                               read += piece;
                               return true;
                             }),
              PiecesRead::kToTheEnd);
    return read;
  };
  // The ordinary reading comes first: it fills the cache and gives the count that the last reading
  // has to bring down.
  EXPECT_EQ(readAll(files.OpenForReading(path)), content);
  const std::size_t cachedAfterReading = CachedPages(path, content.size());
  if (cachedAfterReading == 0) GTEST_SKIP() << "this machine keeps no pages of a read file";
  EXPECT_EQ(readAll(files.OpenForLastReading(path)), content);
  // With 4 KiB pages and the whole file cached, about 5120 pages must fall below 512. The margin
  // allows for pages the worker may not have dropped yet.
  EXPECT_LT(CachedPages(path, content.size()), cachedAfterReading / 10);
}

// A replacement's failure is the file it replaces: the temporary name is no
// name the user knows.
TEST(LastFailure, AReplacementsFailureNamesTheFileItReplaces) {
  TempDir dir;
  PosixFileSystem files;
  auto file = files.BeginReplace(dir / "bar.txt");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Append("new"));
  // Made only after BeginReplace, which refuses a directory, so that the failure falls to the
  // commit: a file cannot be renamed over a directory.
  std::filesystem::create_directory(dir / "bar.txt");
  WriteFile(dir / "bar.txt/inside", "x");
  EXPECT_FALSE(file->Commit());
  EXPECT_EQ(files.LastFailure().path, dir / "bar.txt");
  EXPECT_FALSE(files.LastFailure().reason.empty());
}

}  // namespace
}  // namespace tavik
