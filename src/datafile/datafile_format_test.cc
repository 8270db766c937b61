/*
 * Checks the datafile's text forms: times and dates, word picking, keyword matching, and the
 * @STATS lines in both directions. The writing test compares a whole file with the expected lines.
 * The parsing tests fill in the 15 lines by hand and look at single fields, which are numbered in
 * table order, not by line.
 */
#include "datafile/datafile_format.h"

#include <gtest/gtest.h>

#include "console/text.h"
#include "platform/posix_file_system.h"
#include "temp_dir.h"
#include "world.h"

namespace tavik {
namespace {

// Midnight and noon both have to show 12, and the minutes next to them must fall on the right side
// of am and pm.
TEST(TimeText, UsesATwelveHourClockWithTwoDigits) {
  const struct {
    int hour, minute;
    std::string_view text;
  } kCases[] = {{0, 5, "12:05am"},  {0, 0, "12:00am"},  {9, 30, "09:30am"}, {11, 59, "11:59am"},
                {12, 0, "12:00pm"}, {13, 7, "01:07pm"}, {23, 59, "11:59pm"}};
  for (const auto& c : kCases) EXPECT_EQ(TimeText({2026, 1, 1, c.hour, c.minute}), c.text);
}

TEST(DateText, IsMonthDayAndFullYear) {
  EXPECT_EQ(DateText({2026, 7, 3, 0, 0}), "07/03/2026");
  EXPECT_EQ(DateText({1999, 12, 31, 0, 0}), "12/31/1999");
}

TEST(PickWord, SplitsAtBlanksOnly) {
  const std::string_view line = "  @MailBegin   3  ";
  EXPECT_EQ(PickWord(line, 1), "@MailBegin");
  EXPECT_EQ(PickWord(line, 2), "3");
  EXPECT_EQ(PickWord(line, 3), "");
  EXPECT_EQ(PickWord("@STATS", 2), "");
  EXPECT_EQ(PickWord("   ", 1), "");
  // A tab is no blank, so it stays inside the word.
  EXPECT_EQ(PickWord("a\tb c", 1), "a\tb");
}

TEST(IsKeywordLine, IgnoresCaseAndWhatFollows) {
  EXPECT_TRUE(IsKeywordLine("  @stats", "@STATS"));
  EXPECT_TRUE(IsKeywordLine("@barend and more", "@BAREND"));
  // The full stop belongs to the word, which makes it longer than the keyword.
  EXPECT_FALSE(IsKeywordLine("@DATAEND.", "@DATAEND"));
  // A keyword counts only as the first word of its line.
  EXPECT_FALSE(IsKeywordLine("x @DATAEND", "@DATAEND"));
}

TEST(WriteDatafileStart, WritesHeaderAndStatsFromTheRecord) {
  testing::TempDir dir;
  PosixFileSystem files;
  PlayerRecord own = testing::MakeCharacter("Hero", 1234);
  // Read as a signed byte, 200 is 200 - 256 = -56, which the eleventh line must show.
  own.bytes[154] = 200;
  auto file = files.BeginReplace(dir / "out");
  TextWriter writer(*file);
  WriteDatafileStart(writer, 3, {2026, 1, 1, 0, 0}, own);
  // The lines sit in the writer's buffer until Flush, so it has to come before Commit.
  ASSERT_TRUE(writer.Flush() && file->Commit());
  const std::string text = testing::ReadFile(dir / "out");
  const std::vector<std::string> stats = testing::StatsLinesOf(own);
  EXPECT_TRUE(stats[10].starts_with("-56 ")) << "the 8-bit 200 is signed";
  EXPECT_TRUE(stats[12].starts_with("1234 "));
  EXPECT_TRUE(stats[11].ends_with(" 3")) << "killCount";
  EXPECT_EQ(text, testing::CrLf(testing::Concat(
                      {"     Tavik Datafile", "     --------------", "(*-  Name: TKDATA.3",
                       "(*-  Time: 12:00am", "(*-  Date: 01/01/2026", "", "@DATABEGIN 3", "@STATS"},
                      stats)));
}

TEST(ParseStats, ReadsTextsWholeAndNumbersByWord) {
  StatsLines lines = {" Spaced Name With More Than Twenty",
                      "lower case title",
                      "5",
                      "@DATAEND",
                      "",
                      "x y",
                      "2147483647 -2147483648",
                      "32767 -32768",
                      "",
                      "1 127",
                      "-128 0",
                      "1 2 3",
                      "7",
                      "0 0",
                      "-1"};
  const ParsedStats parsed = ParseStats(lines);
  EXPECT_EQ(parsed.firstLineOutOfRange, 0);
  const auto& f = parsed.slot.fields;
  // Twenty characters, with the leading blank counted: a text is cut but not trimmed.
  EXPECT_EQ(f[0].text, " Spaced Name With Mo");
  EXPECT_EQ(f[1].text, "LOWER CASE TITLE");
  EXPECT_EQ(f[2].number, 5);
  EXPECT_EQ(f[3].number, 0) << "a missing word reads as 0";
  // A line that looks like a keyword is plain text here, because ParseStats goes by position
  // alone.
  EXPECT_EQ(f[4].text, "@DATAEND");
  EXPECT_EQ(f[6].number, 0);
  EXPECT_EQ(f[8].number, INT32_MAX);
  EXPECT_EQ(f[9].number, INT32_MIN);
  EXPECT_EQ(f[18].number, 1);
  EXPECT_EQ(f[19].number, 2);
}

TEST(ParseStats, FindsTheFirstNumberOutsideItsField) {
  StatsLines lines;
  // Zeros fit every number field, so only the lines changed below can be out of range.
  lines.fill("0 0");
  lines[10] = "0 128";  // int8
  lines[13] = "-129 0";
  EXPECT_EQ(ParseStats(lines).firstLineOutOfRange, 11);
  lines[10] = "127 -128";
  EXPECT_EQ(ParseStats(lines).firstLineOutOfRange, 14);
  lines[13] = "0 0";
  // 32768 is one more than a signed 16-bit field can hold.
  lines[2] = "32768 0";
  EXPECT_EQ(ParseStats(lines).firstLineOutOfRange, 3);
}

}  // namespace
}  // namespace tavik
