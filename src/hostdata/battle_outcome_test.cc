#include "hostdata/battle_outcome.h"

#include <gtest/gtest.h>

#include "platform/posix_file_system.h"
#include "scripted_console.h"
#include "world.h"

namespace tavik {
namespace {

using testing::MakeCharacter;
using testing::RecordAt;
using testing::RecordBytes;

TEST(ExperienceAfterPenalty, RoundsATenthHalfAwayFromZeroAndKeepsAtLeastOne) {
  const struct {
    std::int32_t before;
    std::int32_t after;
  } kCases[] = {{INT32_MIN, 1},
                {-5, 1},
                {0, 1},
                {1, 1},
                {4, 4},
                {5, 4},
                {9, 8},
                {10, 9},
                {15, 13},
                {25, 22},
                {100, 90},
                {105, 94},
                {INT32_MAX, 1932735282}};
  for (const auto& c : kCases) EXPECT_EQ(ExperienceAfterPenalty(c.before), c.after) << c.before;
}

class BattleOutcomeTest : public ::testing::Test {
 protected:
  BattleOutcomeTest() {
    session.hostDir = world.hostDir();
    session.ownNumber = 2;
  }
  void WriteTenRecords(const PlayerRecord& own) {
    std::string bytes;
    for (int k = 0; k < 10; ++k) bytes += RecordBytes(k == 2 ? own : MakeCharacter("other"));
    world.WriteHost("PLAYER.DAT", bytes);
  }
  PlayerRecord Own() { return RecordAt(world.ReadHost("PLAYER.DAT"), 2); }

  testing::World world;
  testing::ScriptedConsole console;
  PosixFileSystem files;
  testing::FixedClock clock;
  HostSession session{console, files, clock};
};

TEST_F(BattleOutcomeTest, AwardAddsExperienceAndKillsOnly) {
  PlayerRecord own = MakeCharacter("Hero", 100);
  WriteTenRecords(own);
  ASSERT_TRUE(AwardBattle(session, 50, 2));
  own.SetNumber(158, FieldType::kInt32, 150);
  own.SetNumber(227, FieldType::kInt16, 5);
  EXPECT_EQ(Own(), own);
  EXPECT_EQ(RecordAt(world.ReadHost("PLAYER.DAT"), 3), MakeCharacter("other"));
}

TEST_F(BattleOutcomeTest, AwardThenPenaltyInOneImportsOrder) {
  PlayerRecord own = MakeCharacter("Hero", 100);
  WriteTenRecords(own);
  ASSERT_TRUE(AwardBattle(session, 50, 1));
  ASSERT_TRUE(ApplyDeathPenalty(session));
  const PlayerRecord after = Own();
  EXPECT_EQ(after.GetNumber(158, FieldType::kInt32), 135);
  EXPECT_EQ(after.GetNumber(227, FieldType::kInt16), 4);
  EXPECT_EQ(after.GetNumber(109, FieldType::kInt32), 0);
  EXPECT_EQ(after.GetNumber(156, FieldType::kInt16), 0);
  EXPECT_EQ(after.GetNumber(155, FieldType::kInt8), 0);
}

TEST_F(BattleOutcomeTest, TotalsAreHeldAtTheFieldBounds) {
  PlayerRecord own = MakeCharacter("Hero", INT32_MAX - 10);
  own.SetNumber(227, FieldType::kInt16, 32760);
  WriteTenRecords(own);
  ASSERT_TRUE(AwardBattle(session, 1000, 100));
  EXPECT_EQ(Own().GetNumber(158, FieldType::kInt32), INT32_MAX);
  EXPECT_EQ(Own().GetNumber(227, FieldType::kInt16), 32767);
  ASSERT_TRUE(AwardBattle(session, INT32_MIN, -70000));
  EXPECT_EQ(Own().GetNumber(158, FieldType::kInt32), -1);
  EXPECT_EQ(Own().GetNumber(227, FieldType::kInt16), -32768);
}

TEST_F(BattleOutcomeTest, UnopenablePlayerFileIsLeftAloneSilently) {
  WriteTenRecords(MakeCharacter("Hero", 100));
  testing::MakeReadOnly(world.Host("PLAYER.DAT"));
  const std::string before = world.ReadHost("PLAYER.DAT");
  EXPECT_TRUE(AwardBattle(session, 50, 1));
  EXPECT_TRUE(ApplyDeathPenalty(session));
  EXPECT_EQ(world.ReadHost("PLAYER.DAT"), before);
  EXPECT_EQ(console.Transcript(), "");
}

TEST_F(BattleOutcomeTest, WorksOnAnUnconvertedFileForPlayerZero) {
  session.ownNumber = 0;
  world.WriteHost("player.dat", RecordBytes(MakeCharacter("Solo", 20)));
  ASSERT_TRUE(ApplyDeathPenalty(session));
  EXPECT_EQ(RecordAt(world.ReadHost("player.dat"), 0).GetNumber(158, FieldType::kInt32), 18);
}

}  // namespace
}  // namespace tavik
