/*
 * Checks how the marks are taken, saved, loaded and followed, using real files in a host and a
 * working directory and a file system that can be told to fail its nth operation. The failure
 * tests put known marks in the session first, then check that neither those marks nor the saved
 * file changed. Expected marks are listed in the order of TAVIKL.DAT: bar, dark bar, garden, dirt.
 */
#include "exchange/marks.h"

#include "console/screen_rhythm.h"
#include "exchange_fixture.h"

namespace tavik {
namespace {

using testing::BoardOf;
using testing::CrLf;

class MarksTest : public testing::ExchangeFixture {};

TEST_F(MarksTest, TakesTheTwoLinesOfEachSharedFile) {
  world.WriteHost("BAR.TXT", CrLf(BoardOf("bar")));
  // Seventeen lines reach the first mark but not the second, hence "dark17" followed by an empty
  // mark.
  world.WriteHost("darkbar.txt", CrLf(BoardOf("dark", 17)));
  world.WriteHost("garden.txt", CrLf({"rose", "tulip", "lily"}));
  world.WriteHost("dirt.txt", CrLf({"d1", "d2", "d3", "d4"}));
  ASSERT_TRUE(TakeMarks(session).Ok());
  EXPECT_EQ(session.marks,
            (HighWaterMarks{"bar17", "bar18", "dark17", "", "tulip", "lily", "d1", "d3"}));
}

TEST_F(MarksTest, ShortAndMissingFilesGiveEmptyMarks) {
  // One line short of the first mark, so both bar marks must be empty.
  world.WriteHost("bar.txt", CrLf(BoardOf("bar", 16)));
  world.WriteHost("garden.txt", "only\r\n");
  // The 0x1A byte ends the text after "one", so "three" is not taken as the third line.
  world.WriteHost("dirt.txt",
                  "one\r\n\x1a"
                  "two\r\nthree\r\n");
  // There is no darkbar.txt here; the old mark must be cleared, not carried over.
  session.marks.darkMark1 = "stale";
  ASSERT_TRUE(TakeMarks(session).Ok());
  EXPECT_EQ(session.marks, (HighWaterMarks{"", "", "", "", "", "only", "one", ""}));
}

TEST_F(MarksTest, LongLinesAreRememberedByTheirFirst80Characters) {
  // 100 characters go in and 80 are kept, in memory and in the saved file alike. As the only line,
  // it is the last one, so it lands in the second garden mark.
  world.WriteHost("garden.txt", std::string(100, 'g') + "\r\n");
  ASSERT_TRUE(TakeMarks(session).Ok());
  EXPECT_EQ(session.marks.gardenMark2, std::string(80, 'g'));
  ASSERT_TRUE(SaveMarks(session).Ok());
  EXPECT_EQ(world.ReadWork("tavikl.dat"), CrLf({"", "", "", "", "", std::string(80, 'g'), "", ""}));
}

TEST_F(MarksTest, SaveAndLoadRoundTrip) {
  session.marks = {"a", "b", "c", "d", "e", "f", "g", "h"};
  ASSERT_TRUE(SaveMarks(session).Ok());
  EXPECT_EQ(world.ReadWork("tavikl.dat"), CrLf({"a", "b", "c", "d", "e", "f", "g", "h"}));
  // Emptied so that the marks compared below can only have come from the file.
  session.marks = {};
  ASSERT_TRUE(LoadMarks(session).Ok());
  EXPECT_EQ(session.marks, (HighWaterMarks{"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST_F(MarksTest, LoadReadsShortFilesAsEmptyMarksAndFindsAnyCase) {
  // Two lines for eight marks: the second is cut from 90 to 80 characters and the other six marks
  // are empty.
  world.WriteWork("TAVIKL.DAT", CrLf({"x", std::string(90, 'y')}));
  ASSERT_TRUE(LoadMarks(session).Ok());
  EXPECT_EQ(session.marks, (HighWaterMarks{"x", std::string(80, 'y'), "", "", "", "", "", ""}));
  std::remove("TAVIKL.DAT");
  session.marks.barMark1 = "kept";
  const StateLoad missing = LoadMarks(session);
  EXPECT_TRUE(missing.missing);
  EXPECT_TRUE(missing.status.Ok());
  EXPECT_EQ(session.marks.barMark1, "kept");
}

// A marks file that is there but fails to open or to read is never taken
// for missing: nothing changes, and the failure names it.
TEST_F(MarksTest, AMarksFileThatCannotBeReadIsAFailureNotMissing) {
  const HighWaterMarks kept{"kept", "", "", "", "", "", "", ""};
  // Operation 1 is the open and operation 2 the first read, so both ways of failing are covered.
  for (const std::uint64_t failing : {1u, 2u}) {
    SCOPED_TRACE(failing == 1 ? "open fails" : "read fails");
    world.WriteWork("tavikl.dat", CrLf({"a", "b", "c", "d", "e", "f", "g", "h"}));
    // Both sets differ from the file's content, so marks wrongly taken from it would show in
    // either one.
    session.marks = session.marksInFile = kept;
    files.FailAt(failing, FaultInjectingFileSystem::Mode::kOnce);
    const StateLoad loaded = LoadMarks(session);
    EXPECT_FALSE(loaded.missing);
    const Status unread =
        Status::Failed(FileOperation::kReading, "TAVIKL.DAT", {"tavikl.dat", "Input/output error"});
    EXPECT_EQ(loaded.status, unread);
    // kOnce is used up by the load above, so the fault is armed again for the follow.
    files.FailAt(failing, FaultInjectingFileSystem::Mode::kOnce);
    EXPECT_EQ(FollowMarksFile(session), unread);
    EXPECT_EQ(session.marks, kept);
    EXPECT_EQ(session.marksInFile, kept);
  }
  std::remove("tavikl.dat");
  EXPECT_TRUE(FollowMarksFile(session).Ok()) << "a missing file is nothing to follow";
  EXPECT_EQ(session.marks, kept);
}

// A shared file that cannot be read must not leave empty marks that a save
// would then keep: every failing operation of TakeMarks is a failure that
// names the file, and the marks stay; RenewMarks then saves nothing.
TEST_F(MarksTest, ASharedFileThatCannotBeReadLeavesTheMarksAndTheirFile) {
  world.WriteHost("bar.txt", CrLf(BoardOf("bar")));
  world.WriteHost("darkbar.txt", CrLf(BoardOf("dark")));
  world.WriteHost("garden.txt", CrLf({"rose", "tulip"}));
  world.WriteHost("dirt.txt", CrLf({"d1", "d2", "d3"}));
  world.WriteWork("tavikl.dat", "old\r\n");
  const HighWaterMarks kept{"kept", "", "", "", "", "", "", ""};
  std::string failed;
  int sharedFailures = 0;
  ForEachFailurePoint(
      files,
      [&](std::uint64_t n) {
        // Marks and file are reset for each failure point, since the round before may have changed
        // both.
        session.marks = kept;
        world.WriteWork("tavikl.dat", "old\r\n");
        files.FailAt(n, FaultInjectingFileSystem::Mode::kOnce);
        (void)RenewMarks(session);
        failed = files.FirstInjected();
      },
      [&](std::uint64_t, bool injected) {
        // Past the shared files only the save of the marks is left to fail.
        if (!injected || failed.find("tavikl") != std::string::npos) return;
        SCOPED_TRACE(failed);
        ++sharedFailures;
        EXPECT_EQ(session.marks, kept);
        EXPECT_EQ(world.ReadWork("tavikl.dat"), "old\r\n");
      });
  // Without this count the test would pass even if no fault had ever hit a shared file.
  EXPECT_GE(sharedFailures, 8) << "an open and a read of each of the four files";
  // TakeMarks starts with the bar, so the first operation to fail is the opening of bar.txt.
  files.FailAt(1, FaultInjectingFileSystem::Mode::kOnce);
  EXPECT_EQ(TakeMarks(session), Status::Failed(FileOperation::kReading, "BAR.TXT",
                                               {world.Host("bar.txt"), "Input/output error"}));
}

TEST_F(MarksTest, FailedSaveIsHandedBackAndLeavesTheOldFile) {
  // With no shared files present the take succeeds with empty marks, so the failure comes from the
  // save.
  world.WriteWork("tavikl.dat", "old\r\n");
  testing::MakeReadOnly(world.Work("tavikl.dat"));
  const Status saved = RenewMarks(session);
  EXPECT_EQ(saved, Status::Failed(FileOperation::kWriting, "tavikl.dat",
                                  {world.Work("tavikl.dat"), "Permission denied"}));
  // Leaves the cursor in mid-line, so the report has to start a new line before its own text.
  console.Write("Reading datafile...");
  ReportFailureOnOwnLine(console, saved);
  EXPECT_EQ(console.Screen(), "Reading datafile...\nError writing TAVIKL.DAT!\n");
  EXPECT_EQ(world.ReadWork("tavikl.dat"), "old\r\n");
}

}  // namespace
}  // namespace tavik
