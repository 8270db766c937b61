/*
 * Checks how new lines are merged into the 18-line boards and what a missing board starts with.
 * Tests put files into a host folder, run a merge through the same sink an import uses and compare
 * the whole file written. The seeding tests depend on the fixed order of the generator's draws,
 * which the first test pins down.
 */
#include "exchange/board.h"

#include "exchange/section_sinks.h"
#include "exchange_fixture.h"

namespace tavik {
namespace {

using testing::BoardOf;
using testing::Concat;
using testing::CrLf;

class BoardTest : public testing::ExchangeFixture {
 protected:
  // Merges the lines as an import's bar section does.
  bool Merge(std::string_view board, const std::vector<std::string>& lines) {
    auto sink = OpenBoardSink(session, board == kBarFile ? Section::kBar : Section::kDarkBar);
    // A board that gives no sink and a Finish that fails both count as a failed merge.
    if (!sink) return false;
    for (const auto& line : lines) sink->Line(line);
    return sink->Finish();
  }
};

TEST(SeedGenerator, MakesTheSameChoicesInEveryRun) {
  SeedGenerator seeds;
  std::vector<int> drawn;
  drawn.reserve(12);
  for (int i = 0; i < 12; ++i) drawn.push_back(seeds.Draw());
  // The seeding tests below rely on this order: the first missing bar may use up 1, 1, 5, 2, 2,
  // and the next one begins at 4.
  EXPECT_EQ(drawn, (std::vector<int>{1, 1, 5, 2, 2, 4, 2, 1, 2, 3, 1, 3}));
}

// Results hold 18 lines whatever went in. Twenty new lines push out the old board and then n1 and
// n2, leaving n3 to n20. The short board is a, b and 16 empty lines, and one new line pushes out
// a. In the row with the 100 L's, the last line has no line end and is still read, cut to 80
// characters.
TEST_F(BoardTest, MergeTable) {
  const std::vector<std::string> old = BoardOf("old");
  const std::vector<std::string> twenty = BoardOf("n", 20);
  const struct {
    std::string name;
    std::string before;
    std::vector<std::string> section;
    std::vector<std::string> after;
  } kCases[] = {
      {"two new lines push two out",
       CrLf(old),
       {"n1", "n2"},
       Concat({old.begin() + 2, old.end()}, {"n1", "n2"})},
      {"twenty lines leave only section lines",
       CrLf(old),
       twenty,
       {twenty.begin() + 2, twenty.end()}},
      {"a longer board is cut to 18 lines",
       CrLf(BoardOf("old", 25)),
       {"n1", "n2"},
       Concat({old.begin() + 2, old.end()}, {"n1", "n2"})},
      {"a short board is padded",
       CrLf({"a", "b"}),
       {"n"},
       Concat(Concat({"b"}, std::vector<std::string>(15, "")), {"", "n"})},
      {"an empty section still rewrites",
       CrLf(BoardOf("old", 3)) + std::string(100, 'L'),
       {},
       Concat(Concat(BoardOf("old", 3), {std::string(80, 'L')}), std::vector<std::string>(14, ""))},
      {"section lines are cut to 80",
       CrLf(old),
       {std::string(100, 'x')},
       Concat({old.begin() + 1, old.end()}, {std::string(80, 'x')})},
  };
  for (const auto& c : kCases) {
    // Written afresh for each row, so no row sees the result of the one before.
    world.WriteHost("BAR.TXT", c.before);
    ASSERT_TRUE(Merge(kBarFile, c.section)) << c.name;
    EXPECT_EQ(world.ReadHost("BAR.TXT"), CrLf(c.after)) << c.name;
  }
}

TEST_F(BoardTest, MissingBarIsSeededFromTheDrawnStartFiles) {
  world.WriteHost("START1", CrLf(BoardOf("seed", 20)));
  // The first draw is 1, so START1 is found at once. Its first 18 lines are used, and two of them
  // make room for n1 and n2.
  ASSERT_TRUE(Merge(kBarFile, {"n1", "n2"}));
  const std::vector<std::string> seed = BoardOf("seed");
  EXPECT_EQ(world.ReadHost("bar.txt"), CrLf(Concat({seed.begin() + 2, seed.end()}, {"n1", "n2"})));
}

TEST_F(BoardTest, FirstSeedingNeverTriesStart3Or4) {
  world.WriteHost("start3", CrLf(BoardOf("three")));
  world.WriteHost("start4", CrLf(BoardOf("four")));
  ASSERT_TRUE(Merge(kBarFile, {}));
  // The five draws 1, 1, 5, 2, 2 find no file, so the board falls back to lines of one blank.
  EXPECT_EQ(world.ReadHost("bar.txt"), CrLf(std::vector<std::string>(18, " ")));
  // The next seeding goes on with the sequence: 4, 2, 1, 2, 3.
  std::remove(world.Host("bar.txt").c_str());
  ASSERT_TRUE(Merge(kBarFile, {}));
  // The first draw of this seeding is 4, which exists, so no further number is drawn.
  EXPECT_EQ(world.ReadHost("bar.txt"), CrLf(BoardOf("four")));
}

TEST_F(BoardTest, DarkBarIsSeededFromDstartOrBlankLines) {
  world.WriteHost("DSTART", CrLf(BoardOf("d", 5)));
  ASSERT_TRUE(Merge(kDarkBarFile, {"new"}));
  // The five seed lines are padded with 13 empty ones, and the new line pushes out d1. Padding
  // lines are empty, unlike the one-blank lines expected further down when there is no seed file.
  EXPECT_EQ(
      world.ReadHost("darkbar.txt"),
      CrLf(Concat(Concat({"d2", "d3", "d4", "d5"}, std::vector<std::string>(13, "")), {"new"})));
  std::remove(world.Host("darkbar.txt").c_str());
  std::remove(world.Host("DSTART").c_str());
  ASSERT_TRUE(Merge(kDarkBarFile, {}));
  EXPECT_EQ(world.ReadHost("darkbar.txt"), CrLf(std::vector<std::string>(18, " ")));
}

TEST_F(BoardTest, BoardThatCannotBeReadIsNeverSeededOver) {
  world.WriteHost("bar.txt", CrLf(BoardOf("old")));
  world.WriteHost("start1", CrLf(BoardOf("seed")));
  // The fault strikes once, so START1 could still be opened afterwards; a merge that took the
  // failed open for a missing board would replace the old lines with the seed.
  files.FailAt(1, FaultInjectingFileSystem::Mode::kOnce);  // the board's open
  EXPECT_FALSE(Merge(kBarFile, {"n"}));
  EXPECT_EQ(world.ReadHost("bar.txt"), CrLf(BoardOf("old")));
}

TEST_F(BoardTest, ReadOnlyBoardIsNotReplaced) {
  world.WriteHost("bar.txt", CrLf(BoardOf("old")));
  testing::MakeReadOnly(world.Host("bar.txt"));
  // The merge must report failure as well as leave the file alone, so that the caller learns the
  // line was not stored.
  EXPECT_FALSE(Merge(kBarFile, {"n"}));
  EXPECT_EQ(world.ReadHost("bar.txt"), CrLf(BoardOf("old")));
}

}  // namespace
}  // namespace tavik
