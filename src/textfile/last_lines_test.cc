/*
 * Holds two quick ways of finding a text's last two lines to the answer of a plain one.
 * ByEveryLine reads each line through TextReader and gives the expected pair. ReadLastTwoLines
 * must match it from blocks of the file, and BySeenLines must match it through LastTwoLinesSeen.
 * Fixed cases come first, then random texts with short limits.
 */
#include "textfile/last_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "memory_file_system.h"
#include "textfile/text_reader.h"

namespace tavik {
namespace {

// The last two lines as reading every line finds them.
std::pair<std::string, std::string> ByEveryLine(const std::string& bytes, std::size_t limit) {
  TextReader reader(testing::MemoryFile(bytes, 7));
  std::string secondLast;
  std::string last;
  while (!reader.AtEnd()) {
    // The line before moves down and ReadLine overwrites what the swap left in `last`, so after a
    // single line `secondLast` is still empty.
    secondLast.swap(last);
    reader.ReadLine(last, limit);
  }
  return {secondLast, last};
}

// The last two lines as LastTwoLinesSeen keeps them from a reading in runs
// of clean lines and single lines, as a copy reads a file.
std::pair<std::string, std::string> BySeenLines(const std::string& bytes, std::size_t limit) {
  TextReader reader(testing::MemoryFile(bytes, 7));
  LastTwoLinesSeen seen(limit);
  while (!reader.AtEnd()) {
    const std::string_view run = reader.ReadCleanLines(kTextLimit, false);
    // An empty run takes nothing from the reader, so one line is read singly to keep the loop
    // moving.
    if (run.empty()) {
      seen.Line(reader.ReadLineView());
    } else {
      seen.Lines(run);
    }
  }
  const LastTwoLines result = seen.Result();
  return {result.secondLast, result.last};
}

TEST(ReadLastTwoLines, AgreesWithReadingEveryLine) {
  // In "a\r\n\nb" only the first LF belongs to the line end, so the last line is "\nb". The
  // literal before "abc" is split because the hex escape would take in those letters too.
  const std::string kCases[] = {"",
                                "a",
                                "a\r\n",
                                "a\r\nb",
                                "a\r\nb\r\n",
                                "\r\n",
                                "\r\n\r\n",
                                "a\r\r\n",
                                "a\n",
                                "a\nb\r\n",
                                "a\rb\rc\r",
                                "x\x1a"
                                "y\r\nz",
                                "a\r\n\x1a",
                                "\x1a"
                                "abc",
                                "a\r\n\nb",
                                "\n\r\n\r"};
  for (const std::string& bytes : kCases) {
    // Where a read ends must not change the answer: a CR can close one block and its LF open the
    // next.
    for (const std::size_t piece : {1, 2, 3, 100}) {
      const LastTwoLines found = ReadLastTwoLines(*testing::MemoryFile(bytes, piece), 80);
      const auto expected = ByEveryLine(bytes, 80);
      EXPECT_EQ(found.secondLast, expected.first) << ::testing::PrintToString(bytes) << piece;
      EXPECT_EQ(found.last, expected.second) << ::testing::PrintToString(bytes) << piece;
    }
    EXPECT_EQ(BySeenLines(bytes, 80), ByEveryLine(bytes, 80)) << ::testing::PrintToString(bytes);
  }
}

TEST(ReadLastTwoLines, AgreesOnRandomTexts) {
  std::mt19937 random(7);
  const char kAlphabet[] = {'a', 'b', '\r', '\n', ' ', '\r', '\x1a'};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const std::size_t length = random() % 60;
    // The Ctrl-Z is the last of the seven entries, so modulo 6 never draws it. CR is listed twice
    // to make line ends frequent.
    const int alphabet = round % 10 == 0 ? 7 : 6;  // a Ctrl-Z now and then
    for (std::size_t i = 0; i < length; ++i) bytes += kAlphabet[random() % alphabet];
    // Limits of 1 to 5 cut many lines: with 3, "abab" is kept as "aba".
    const std::size_t limit = 1 + random() % 5;
    const LastTwoLines found =
        ReadLastTwoLines(*testing::MemoryFile(bytes, 1 + random() % 9), limit);
    const auto expected = ByEveryLine(bytes, limit);
    ASSERT_EQ(found.secondLast, expected.first) << ::testing::PrintToString(bytes);
    ASSERT_EQ(found.last, expected.second) << ::testing::PrintToString(bytes);
    ASSERT_EQ(BySeenLines(bytes, limit), expected) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace tavik
