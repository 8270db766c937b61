/*
 * Checks the text helpers against tables and single values, mostly at the edges: the 32-bit
 * limits, stray blanks and signs, bytes outside ASCII, and paths without a directory or a name.
 */
#include "console/text.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

// Limits stand in pairs: 2147483647 is read and 2147483648 gives 0, while a minus sign allows one
// more. In hexadecimal the value counts, not the digits: $000000001 is 1, but $100000000 needs 33
// bits and gives 0.
TEST(TextToInt, FollowsEveryRuleOfTheNumberForm) {
  const struct {
    std::string_view text;
    std::int32_t value;
  } kCases[] = {
      {"42", 42},
      {"  42", 42},
      {"42 ", 0},   // a trailing blank makes it no number
      {"\t42", 0},  // only blanks are skipped
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"$1A", 26},
      {"$1a", 26},
      {"-$10", -16},
      {"+$10", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$000000001", 1},
      {"$100000000", 0},
      {"$", 0},
      {"-", 0},
      {"+", 0},
      {"", 0},
      {"   ", 0},
      {"4x", 0},
      {"$G", 0},
      {"1 2", 0},
      {"--1", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
  };
  // The quotes in the failure message make blanks at either end of the text visible.
  for (const auto& c : kCases) EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(IntToText, WritesShortestDecimal) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-1), "-1");
  EXPECT_EQ(IntToText(32767), "32767");
  EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST(UpperText, ChangesOnlyAsciiLowerCaseLetters) {
  EXPECT_EQ(UpperText("c:\\games\\door\\"), "C:\\GAMES\\DOOR\\");
  // The characters ` and { are the direct neighbours of a..z, and \xe4 is a letter only outside
  // ASCII, so all three must stay.
  EXPECT_EQ(UpperText("ab1-\xe4z{`"), "AB1-\xe4Z{`");
}

TEST(UpperFileName, UpperCasesOnlyTheNameAfterTheLastSlash) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"tkdata.100", "TKDATA.100"},
      {"/tmp/sync/tkdata.100", "/tmp/sync/TKDATA.100"},
      {"../In Box/tkData.3", "../In Box/TKDATA.3"},
      {"sync/", "sync/"},
      {"/tkdata.5", "/TKDATA.5"},
      {"", ""},
  };
  for (const auto& [path, shown] : kCases) EXPECT_EQ(UpperFileName(path), shown) << path;
}

}  // namespace
}  // namespace tavik
