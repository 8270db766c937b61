/*
 * Checks the failure injection against real files in a temporary directory. The tests rely on
 * exact operation numbers: each arms a failure, makes calls in a fixed order and looks at which
 * call fails and what is left on disk. An extra counted operation in a wrapper would shift these
 * numbers and break the tests.
 */
#include "fault_injecting_file_system.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/posix_file_system.h"
#include "temp_dir.h"

namespace tavik {
namespace {

using Mode = FaultInjectingFileSystem::Mode;

TEST(FaultInjection, FailsOnlyTheChosenOperationOnce) {
  testing::TempDir dir;
  PosixFileSystem posix;
  FaultInjectingFileSystem files(posix);
  files.FailAt(2, Mode::kOnce);
  auto file = files.BeginReplace(dir / "a.txt");  // operation 1: open
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->Append("x"));  // operation 2: write
  EXPECT_TRUE(file->Append("y"));   // operation 3
  EXPECT_TRUE(file->Commit());      // operations 4 and 5: flush, rename
  // The count covers the failed write too: one begin, two appends, one flush and one rename.
  EXPECT_EQ(files.OperationCount(), 5u);
  EXPECT_TRUE(files.Injected());
  EXPECT_EQ(testing::ReadFile(dir / "a.txt"), "y");
}

TEST(FaultInjection, FailEveryMakesAFileThatIsThereUnreadable) {
  testing::TempDir dir;
  PosixFileSystem posix;
  FaultInjectingFileSystem files(posix);
  testing::WriteFile(dir / "TAVIK.DAT", "3\r\n");
  testing::WriteFile(dir / "other.dat", "x");
  // The rule is in lower case and the file in upper case, so this also covers the matching without
  // regard to case.
  files.FailEvery("open", "tavik.dat");
  EXPECT_FALSE(files.OpenForReading(dir / "TAVIK.DAT"));
  EXPECT_FALSE(files.OpenForReading(dir / "TAVIK.DAT")) << "every time";
  EXPECT_FALSE(files.Missing(dir / "TAVIK.DAT")) << "there, but it cannot be read";
  EXPECT_TRUE(files.OpenForReading(dir / "other.dat"));
  // Without this the open rule would stay beside the read rule below, and the file could not be
  // opened to try a read.
  files.FailEvery("", "");
  files.FailEvery("read", "tavik.dat");
  auto file = files.OpenForReading(dir / "TAVIK.DAT");
  ASSERT_TRUE(file);
  char buffer[8];
  EXPECT_FALSE(file->Read(buffer));
  files.FailEvery("", "");
  EXPECT_TRUE(files.OpenForReading(dir / "TAVIK.DAT"));
  EXPECT_TRUE(files.Missing(dir / "gone.dat"));
}

TEST(FaultInjection, FromThenOnEveryLaterOperationFails) {
  testing::TempDir dir;
  PosixFileSystem posix;
  FaultInjectingFileSystem files(posix);
  testing::WriteFile(dir / "a.txt", "old");
  files.FailAt(3, Mode::kFromThenOn);
  auto file = files.BeginReplace(dir / "a.txt");
  ASSERT_TRUE(file && file->Append("new"));
  // Begin and Append were operations 1 and 2, so the flush is the third. The rename is not
  // reached, which makes the Remove below operation 4.
  EXPECT_FALSE(file->Commit()) << "the flush fails";
  file.reset();
  EXPECT_FALSE(files.Remove(dir / "a.txt"));
  EXPECT_EQ(testing::ReadFile(dir / "a.txt"), "old");
}

TEST(FaultInjection, ReadsAndSizesFailToo) {
  testing::TempDir dir;
  PosixFileSystem posix;
  FaultInjectingFileSystem files(posix);
  testing::WriteFile(dir / "a.txt", "abc");
  std::array<char, 8> buffer{};
  files.FailAt(2, Mode::kOnce);
  auto reading = files.OpenForReading(dir / "a.txt");  // operation 1
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->Read(buffer), std::nullopt);  // operation 2
  // All three bytes arrive, because the failed read did not move the position.
  EXPECT_EQ(reading->Read(buffer), std::optional<std::size_t>(3));

  // Arming again restarts the count, so the open is operation 1 and Size is the second, the first
  // to fail.
  files.FailAt(2, Mode::kFromThenOn);
  auto update = files.OpenForUpdate(dir / "a.txt");
  ASSERT_TRUE(update);
  EXPECT_EQ(update->Size(), std::nullopt);
  EXPECT_EQ(update->ReadAt(0, buffer), std::nullopt);
  EXPECT_EQ(files.OperationCount(), 3u);

  // The reset works on the file already open, because its wrapper asks `files` on each call.
  files.FailAt(0, Mode::kOnce);
  EXPECT_EQ(update->Size(), std::optional<std::uint64_t>(3)) << "a reset injects nothing";
}

}  // namespace
}  // namespace tavik
