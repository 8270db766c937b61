/*
 * Tests MakePrivateCopy against real files in a temporary directory. The fixture writes a shared
 * datafile, copies it as player 2, and the tests compare the copy's bytes, its permissions or the
 * returned Status. The last test runs the same copy through a file system that injects one failure
 * at a time.
 */
#include "round/private_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "temp_dir.h"

namespace tavik {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The first @DATAEND stands between @LOGSTART and @LOGEND, so it is a line of the log and must not
// end the copy; only the last one does.
constexpr std::string_view kDatafile =
    "     Tavik Datafile\r\n(*-  Time: 01:07pm\r\n@DATABEGIN 5\r\n@LOGSTART\r\n"
    "news\r\n@DATAEND\r\n@LOGEND\r\n@DATAEND\r\n";

class PrivateCopyTest : public ::testing::Test {
 protected:
  // Copies `content`, of which the folder saw `size` bytes (all by default).
  Status Copy(std::string_view content, std::optional<std::uint64_t> size = std::nullopt) {
    // A `size` below the content's length stands for a file that grew after the folder was read.
    WriteFile(dir / "TKDATA.500", content);
    return MakePrivateCopy(files, 2,
                           {dir / "TKDATA.500", "TKDATA.500", size.value_or(content.size())}, copy);
  }

  TempDir dir;
  PosixFileSystem files;
  // Initialised from `dir`, so it must stay declared after it.
  const std::string copy = dir / "tavikx.dat";
};

TEST_F(PrivateCopyTest, HoldsTheLinesTheReaderTakesThroughDataEnd) {
  const std::string datafile(kDatafile);
  std::string crOnly = datafile;
  std::erase(crOnly, '\n');
  // All six give the same bytes: what follows the closing @DATAEND is dropped, a missing last CR
  // LF is supplied, and lines ending in CR alone come out with CR LF.
  const std::string kCopies[] = {
      datafile,
      datafile + "after the end\r\n@DATAEND\r\n",
      datafile + std::string(100000, '\x1a'),
      datafile + std::string(1 << 20, '\0'),  // a sparse file's hole
      datafile.substr(0, datafile.size() - 2),
      crOnly,
  };
  for (const std::string& content : kCopies) {
    ASSERT_TRUE(Copy(content).Ok());
    EXPECT_EQ(ReadFile(copy), kDatafile) << content.size();
  }
}

TEST_F(PrivateCopyTest, TakesNoMoreThanTheSizeTheFolderShowed) {
  const std::string datafile(kDatafile);
  // The file grew after the folder was read: what came since is not copied.
  ASSERT_TRUE(Copy(datafile + datafile, datafile.size() - 2).Ok());
  // The size cut off the first datafile's last CR LF, and the writer put it back.
  EXPECT_EQ(ReadFile(copy), datafile);
  // A file still arriving is copied as far as it had come, and the import
  // refuses it for that.
  const std::string start = "@DATABEGIN 5\r\n@LOGSTART\r\nne";
  ASSERT_TRUE(Copy(start + "ws\r\n@LOGEND\r\n@DATAEND\r\n", start.size()).Ok());
  // The cut falls inside "news": the copy ends with "ne" as a line of its own, and no @DATAEND
  // follows.
  EXPECT_EQ(ReadFile(copy), "@DATABEGIN 5\r\n@LOGSTART\r\nne\r\n");
}

TEST_F(PrivateCopyTest, IsNewAndForTheOwnerOnly) {
  // The leftover is readable by others, so a copy that merely overwrote it would keep mode 0644.
  WriteFile(copy, "left over");
  ::chmod(copy.c_str(), 0644);
  ASSERT_TRUE(Copy(kDatafile).Ok());
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(PrivateCopyTest, NamesWhatFailed) {
  EXPECT_EQ(MakePrivateCopy(files, 2, {dir / "missing", "TKDATA.500", 10}, copy),
            Status::Failed(FileOperation::kReading, "TKDATA.500",
                           {dir / "missing", "No such file or directory"}));
  WriteFile(dir / "TKDATA.500", kDatafile);
  EXPECT_EQ(MakePrivateCopy(files, 2, {dir / "TKDATA.500", "TKDATA.500", kDatafile.size()},
                            dir / "no-such-dir/tavikx.dat"),
            Status::Failed(FileOperation::kWriting, "tavikx.dat",
                           {dir / "no-such-dir/tavikx.dat", "No such file or directory"}));
  const Status unread = Status::Failed(FileOperation::kReading, "TKDATA.500",
                                       {dir / "TKDATA.500", "Input/output error"});
  // Every failing read of the shared file is a reading failure of it.
  FaultInjectingFileSystem faulty(files);
  int reads = 0;
  for (std::uint64_t n = 1; n < 10; ++n) {
    // Removed before each run, so that a copy found afterwards can only come from that run.
    std::remove(copy.c_str());
    faulty.FailAt(n, FaultInjectingFileSystem::Mode::kOnce);
    const Status copied =
        MakePrivateCopy(faulty, 2, {dir / "TKDATA.500", "TKDATA.500", kDatafile.size()}, copy);
    // Faults that hit another operation than a read of the shared file are passed over.
    if (!faulty.FirstInjected().starts_with("read " + dir / "TKDATA.500")) continue;
    EXPECT_EQ(copied, unread);
    EXPECT_FALSE(testing::PathExists(copy)) << "nothing is left of a copy that failed";
    ++reads;
  }
  // Without a single read hit, the loop would have checked nothing and still passed.
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace tavik
