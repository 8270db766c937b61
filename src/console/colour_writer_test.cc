/*
 * Runs the colour writers against a scripted console, which records the text as runs with their
 * foreground and background. The tests compare those runs, the colour left behind and the plain
 * screen text. The table of codes is written out again here, so a changed entry in the writer
 * shows up as a failure.
 */
#include "console/colour_writer.h"

#include <gtest/gtest.h>

#include "scripted_console.h"

namespace tavik {
namespace {

using testing::ColouredRun;
using testing::ScriptedConsole;

// Lies outside both palettes, so it cannot be mistaken for colour 0.
constexpr int kNoChange = -1;

TEST(WriteColour, AppliesEachCodeOfTheTable) {
  const struct {
    char code;
    int foreground;
    int background;
  } kCodes[] = {
      {'1', 1, kNoChange},  {'2', 2, kNoChange},  {'3', 3, kNoChange},  {'4', 4, kNoChange},
      {'5', 5, kNoChange},  {'6', 6, kNoChange},  {'7', 7, kNoChange},  {'8', 8, kNoChange},
      {'9', 9, kNoChange},  {'0', 10, kNoChange}, {'!', 11, kNoChange}, {'@', 12, kNoChange},
      {'#', 13, kNoChange}, {'$', 14, kNoChange}, {'%', 15, kNoChange}, {'`', 0, kNoChange},
      {'^', kNoChange, 1},  {'&', kNoChange, 2},  {'*', kNoChange, 3},  {'(', kNoChange, 4},
      {')', kNoChange, 5},  {'_', kNoChange, 6},  {'+', kNoChange, 7},  {'|', kNoChange, 0},
  };
  for (const auto& c : kCodes) {
    ScriptedConsole console;
    // Neither 5 nor 6 is a starting colour, so a code that set the other colour back to its start
    // would be noticed.
    console.SetForeground(5);
    console.SetBackground(6);
    WriteColour(console, std::string("`") + c.code + "x");
    const int fg = c.foreground == kNoChange ? 5 : c.foreground;
    const int bg = c.background == kNoChange ? 6 : c.background;
    // An assertion that stops the test, because the next line reads run 0.
    ASSERT_EQ(console.Runs().size(), 1u) << c.code;
    EXPECT_EQ(console.Runs()[0], (ColouredRun{"x", fg, bg})) << c.code;
  }
}

TEST(WriteColour, SplitsTextIntoColouredRuns) {
  const struct {
    // A code is exactly one character long, so "`75" is colour 7 and then the text "5".
    std::string_view text;
    std::vector<ColouredRun> runs;
    // Checked apart from the runs, since a code at the end of the text, as in "----`7", changes
    // the colour without making a run.
    int foregroundAfter;
  } kCases[] = {
      {"`@[`!C`@]`!onvert PLAYER.DAT",
       {{"[", 12, 0}, {"C", 11, 0}, {"]", 12, 0}, {"onvert PLAYER.DAT", 11, 0}},
       11},
      {"`%Player number`8: `75", {{"Player number", 15, 0}, {": ", 8, 0}, {"5", 7, 0}}, 7},
      {"`9----------------`7", {{"----------------", 9, 0}}, 7},
      {"a`xb`-c", {{"abc", 7, 0}}, 7},  // undefined codes vanish
      {"`sb", {{"b", 7, 0}}, 7},        // a small s is undefined
      {"`SS", {{"S", 7, 0}}, 7},        // S is dropped by WriteColour
      {"plain", {{"plain", 7, 0}}, 7},
      {"end`", {{"end", 7, 0}}, 7},  // a trailing backquote is dropped
      {"`^blue`|black", {{"blue", 7, 1}, {"black", 7, 0}}, 7},
  };
  for (const auto& c : kCases) {
    ScriptedConsole console;
    WriteColour(console, c.text);
    EXPECT_EQ(console.Runs(), c.runs) << c.text;
    EXPECT_EQ(console.Foreground(), c.foregroundAfter) << c.text;
    EXPECT_FALSE(console.Screen().ends_with("\n")) << c.text;
  }
}

TEST(WriteColourLine, EndsTheLineUnlessTheTextHoldsCodeS) {
  ScriptedConsole console;
  WriteColourLine(console, "one");
  WriteColourLine(console, "`Stwo");
  WriteColourLine(console, "three`S");
  WriteColourLine(console, "");
  // Both texts with S leave the line open, wherever the S stands, so "two" and "three" join. The
  // empty text then supplies the line end that closes them.
  EXPECT_EQ(console.Screen(), "one\ntwothree\n");
}

TEST(WriteColour, CursorStaysAfterThePrompt) {
  ScriptedConsole console;
  WriteColour(console, "`3Your command`8: `7");
  EXPECT_EQ(console.Screen(), "Your command: ");
  EXPECT_FALSE(console.AtLineStart());
  // The code at the end has no text after it but still takes effect, so whatever is written next
  // appears in 7.
  EXPECT_EQ(console.Foreground(), 7);
}

}  // namespace
}  // namespace tavik
