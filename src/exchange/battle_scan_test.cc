/*
 * Feeds made-up battle reports to the mail scan and checks the totals left in the tally. The table
 * runs each sequence twice, line by line and as one block of text, so the searching version is
 * held to the same results as the plain one. Further tests cover state carried from one block to
 * the next and sums beyond 32 bits.
 */
#include "exchange/battle_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

const std::string kAttack = "`4Grim `2has attacked you!";
// Holds both texts that the scan asks for in a kill line; without the second no award is armed.
const std::string kKill = "`2You have killed `4Grim `2in self defense!";
const std::string kDeath = "`4Grim `2has killed you!";
std::string Award(std::string_view number) {
  // The number starts at the 21st character: three characters after the
  // 17-character award text.
  return "`.  `2You receive`0 " + std::string(number) + "`2 experience!";
}

TEST(AwardNumber, IsTakenFromThe21stCharacterToTheEndText) {
  EXPECT_EQ(AwardNumber(Award("150")), 150);
  // Text that is no number gives 0, but the scan still counts such an award, as the "lots" row
  // below shows.
  EXPECT_EQ(AwardNumber(Award("abc")), 0);
  EXPECT_EQ(AwardNumber("`.  `2You receive`0 150 `2 experience!"), 0) << "a blank before the end";
  EXPECT_EQ(AwardNumber("`.  `2You receive`0 -40`2 experience!"), -40);
  EXPECT_EQ(AwardNumber("short"), 0);
}

// Rows that give just {0, 0} leave the flags at their default of false. The two one-line flags are
// not compared, since a sequence may end with one raised.
TEST(ScanMailLine, BattleReportTable) {
  const struct {
    std::string name;
    std::vector<std::string> lines;
    BattleTally tally;  // the flags of interest: sum, count, deathSeen
  } kCases[] = {
      {"self-defence kill and award",
       {kAttack, kKill, Award("100")},
       {100, 1, false, false, false}},
      {"kill report parts in any order",
       {kAttack, "`2in self defense! `2You have killed", Award("7")},
       {7, 1, false, false, false}},
      {"kill without self-defence", {kAttack, "`2You have killed Grim", Award("100")}, {0, 0}},
      {"a line between kill and award", {kAttack, kKill, "unrelated", Award("100")}, {0, 0}},
      {"a line between attack and kill", {kAttack, "x", kKill, Award("100")}, {0, 0}},
      {"death after an attack", {kAttack, kDeath}, {0, 0, false, false, true}},
      {"death without an attack", {kDeath}, {0, 0}},
      {"two sequences",
       {kAttack, kKill, Award("100"), kAttack, kKill, Award("50")},
       {150, 2, false, false, false}},
      {"non-numeric award still counts", {kAttack, kKill, Award("lots")}, {0, 1}},
      {"negative awards", {kAttack, kKill, Award("-30")}, {-30, 1}},
      {"an attack line after an attack arms the next line",
       {kAttack, kAttack, kDeath},
       {0, 0, false, false, true}},
  };
  for (const auto& c : kCases) {
    // Line by line, and as one run of lines with unrelated lines around it.
    BattleTally tally;
    for (const auto& line : c.lines) ScanMailLine(tally, line);
    EXPECT_EQ(tally.experienceSum, c.tally.experienceSum) << c.name;
    EXPECT_EQ(tally.awardCount, c.tally.awardCount) << c.name;
    EXPECT_EQ(tally.deathSeen, c.tally.deathSeen) << c.name;
    // The lone line feed does not end a line, and "has attacked" without " you!" is no report, so
    // the search must pass over all of this.
    std::string run = "hello\r\nx\nhas attacked\r\n";
    for (const auto& line : c.lines) run += line + "\r\n";
    run += "bye\r\n";
    BattleTally together;
    ScanMailLines(together, run);
    EXPECT_EQ(together.experienceSum, c.tally.experienceSum) << c.name;
    EXPECT_EQ(together.awardCount, c.tally.awardCount) << c.name;
    EXPECT_EQ(together.deathSeen, c.tally.deathSeen) << c.name;
  }
}

TEST(ScanMailLines, FlagsCarryAcrossRunsAndLoneLineFeeds) {
  BattleTally tally;
  // No CR LF comes before the report, so the scan takes the text from its very start as one line,
  // line feed included.
  ScanMailLines(tally, "a\nb " + kAttack + "\r\n");
  EXPECT_TRUE(tally.attackSeen);
  ScanMailLines(tally, kKill + "\r\n");
  ScanMailLines(tally, Award("25") + "\r\nafter\r\n");
  EXPECT_EQ(tally.experienceSum, 25);
  EXPECT_EQ(tally.awardCount, 1);
}

// The second award would make 4000000000 and is held at 2147483647, where the third leaves it,
// while the count still goes up to 3.
TEST(ScanMailLine, AwardSumIsHeldAt32Bits) {
  BattleTally tally;
  for (int i = 0; i < 3; ++i) {
    for (const auto& line : {kAttack, kKill, Award("2000000000")}) ScanMailLine(tally, line);
  }
  EXPECT_EQ(tally.experienceSum, INT32_MAX);
  EXPECT_EQ(tally.awardCount, 3);
}

}  // namespace
}  // namespace tavik
