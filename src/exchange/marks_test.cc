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
  world.WriteHost("darkbar.txt", CrLf(BoardOf("dark", 17)));
  world.WriteHost("garden.txt", CrLf({"rose", "tulip", "lily"}));
  world.WriteHost("dirt.txt", CrLf({"d1", "d2", "d3", "d4"}));
  TakeMarks(session);
  EXPECT_EQ(session.marks,
            (HighWaterMarks{"bar17", "bar18", "dark17", "", "tulip", "lily", "d1", "d3"}));
}

TEST_F(MarksTest, ShortAndMissingFilesGiveEmptyMarks) {
  world.WriteHost("bar.txt", CrLf(BoardOf("bar", 16)));
  world.WriteHost("garden.txt", "only\r\n");
  world.WriteHost("dirt.txt",
                  "one\r\n\x1a"
                  "two\r\nthree\r\n");
  session.marks.darkMark1 = "stale";
  TakeMarks(session);
  EXPECT_EQ(session.marks, (HighWaterMarks{"", "", "", "", "", "only", "one", ""}));
}

TEST_F(MarksTest, LongLinesAreRememberedByTheirFirst80Characters) {
  world.WriteHost("garden.txt", std::string(100, 'g') + "\r\n");
  TakeMarks(session);
  EXPECT_EQ(session.marks.gardenMark2, std::string(80, 'g'));
  ASSERT_TRUE(SaveMarks(session).Ok());
  EXPECT_EQ(world.ReadWork("tavikl.dat"), CrLf({"", "", "", "", "", std::string(80, 'g'), "", ""}));
}

TEST_F(MarksTest, SaveAndLoadRoundTrip) {
  session.marks = {"a", "b", "c", "d", "e", "f", "g", "h"};
  ASSERT_TRUE(SaveMarks(session).Ok());
  EXPECT_EQ(world.ReadWork("tavikl.dat"), CrLf({"a", "b", "c", "d", "e", "f", "g", "h"}));
  session.marks = {};
  ASSERT_TRUE(LoadMarks(session).Ok());
  EXPECT_EQ(session.marks, (HighWaterMarks{"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST_F(MarksTest, LoadReadsShortFilesAsEmptyMarksAndFindsAnyCase) {
  world.WriteWork("TAVIKL.DAT", CrLf({"x", std::string(90, 'y')}));
  ASSERT_TRUE(LoadMarks(session).Ok());
  EXPECT_EQ(session.marks, (HighWaterMarks{"x", std::string(80, 'y'), "", "", "", "", "", ""}));
  std::remove("TAVIKL.DAT");
  session.marks.barMark1 = "kept";
  EXPECT_EQ(LoadMarks(session), Status::Failed(FileOperation::kOpening, "TAVIKL.DAT"));
  EXPECT_EQ(session.marks.barMark1, "kept");
}

TEST_F(MarksTest, FailedSaveIsHandedBackAndLeavesTheOldFile) {
  world.WriteWork("tavikl.dat", "old\r\n");
  testing::MakeReadOnly(world.Work("tavikl.dat"));
  const Status saved = RenewMarks(session);
  EXPECT_EQ(saved, Status::Failed(FileOperation::kWriting, "tavikl.dat"));
  console.Write("Reading datafile...");
  ReportFailureOnOwnLine(console, saved);
  EXPECT_EQ(console.Screen(), "Reading datafile...\nError writing TAVIKL.DAT!\n");
  EXPECT_EQ(world.ReadWork("tavikl.dat"), "old\r\n");
}

}  // namespace
}  // namespace tavik
