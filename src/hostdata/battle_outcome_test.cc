/*
 * Checks the penalty's rounding on plain numbers, then the awards and the penalty on a whole
 * record. Fields are addressed by literal offsets, so a changed offset constant makes these tests
 * fail.
 */
#include "hostdata/battle_outcome.h"

#include <gtest/gtest.h>

#include "world.h"

namespace tavik {
namespace {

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
  // For INT32_MAX the penalty is 2147483652 / 10 = 214748365, a sum that 32 bits could not hold.
  for (const auto& c : kCases) EXPECT_EQ(ExperienceAfterPenalty(c.before), c.after) << c.before;
}

TEST(BattleOutcome, AwardAddsExperienceAndKillsOnly) {
  PlayerRecord own = testing::MakeCharacter("Hero", 100);
  PlayerRecord expected = own;
  AwardBattleTo(own, 50, 2);
  expected.SetNumber(158, FieldType::kInt32, 150);
  expected.SetNumber(227, FieldType::kInt16, 5);
  // Comparing whole records shows that no other byte changed; the expected 5 kills are the
  // character's 3 plus 2.
  EXPECT_EQ(own, expected);
}

TEST(BattleOutcome, AwardThenPenaltyInOneImportsOrder) {
  PlayerRecord own = testing::MakeCharacter("Hero", 100);
  AwardBattleTo(own, 50, 1);
  ApplyDeathPenaltyTo(own);
  // The award comes first: 150 loses 15 and leaves 135, whereas penalty before award would give 90
  // + 50 = 140.
  EXPECT_EQ(own.GetNumber(158, FieldType::kInt32), 135);
  EXPECT_EQ(own.GetNumber(227, FieldType::kInt16), 4);
  EXPECT_EQ(own.GetNumber(109, FieldType::kInt32), 0);
  EXPECT_EQ(own.GetNumber(156, FieldType::kInt16), 0);
  EXPECT_EQ(own.GetNumber(155, FieldType::kInt8), 0);
}

TEST(BattleOutcome, TotalsAreHeldAtTheFieldBounds) {
  PlayerRecord own = testing::MakeCharacter("Hero", INT32_MAX - 10);
  own.SetNumber(227, FieldType::kInt16, 32760);
  AwardBattleTo(own, 1000, 100);
  EXPECT_EQ(own.GetNumber(158, FieldType::kInt32), INT32_MAX);
  EXPECT_EQ(own.GetNumber(227, FieldType::kInt16), 32767);
  // INT32_MAX + INT32_MIN is -1, which needs no clamping, but 32767 - 70000 falls below the 16-bit
  // minimum.
  AwardBattleTo(own, INT32_MIN, -70000);
  EXPECT_EQ(own.GetNumber(158, FieldType::kInt32), -1);
  EXPECT_EQ(own.GetNumber(227, FieldType::kInt16), -32768);
}

}  // namespace
}  // namespace tavik
