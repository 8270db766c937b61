/*
 * Tests the news count's text form, the arithmetic that imports and rounds do on it, and its
 * loading from disk. All but the last test work on values in memory, mostly from tables of cases.
 * The last one writes real files in a test world, then wraps the file system so that opening or
 * reading fails, to tell such failures from missing and damaged files.
 */
#include "round/news_count.h"

#include <gtest/gtest.h>

#include "fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "world.h"

namespace tavik {
namespace {

using State = LoadedNewsCount::State;

// Makes a count look as if it had been loaded, so that the tables below need no file.
LoadedNewsCount Read(NewsCount count) { return {State::kRead, std::move(count)}; }

TEST(NewsCount, WritesAndReadsBackItsFile) {
  // Two ranges with a gap between them show that each gets its own line and that their order
  // survives the way back.
  const NewsCount count{31, 12, {{12, 15}, {20, 22}}};
  const std::string text = NewsCountText(count);
  EXPECT_EQ(text, "day 31\r\nsent 12\r\ngot 12 15\r\ngot 20 22\r\n");
  EXPECT_EQ(ParseNewsCount(text), count);
  // The game day is a signed number, so a negative one is read back; the counts are unsigned.
  EXPECT_EQ(ParseNewsCount("day -3\r\nsent 0\r\n"), (NewsCount{-3, 0, {}}));
}

// Each text misses the format in some one way, and a single miss must reject the whole file. 40000
// is a number, but more than the 32767 that std::int16_t holds.
TEST(NewsCount, AnythingElseIsDamaged) {
  for (const std::string_view text : {
           "",                                   // empty
           "day 31\r\n",                         // cut after the day
           "day 31\r\nsent 12",                  // cut inside a line
           "day 31\nsent 12\n",                  // other line ends
           "day 31\r\nsent -1\r\n",              // a negative count
           "day x\r\nsent 1\r\n",                // not a number
           "day 40000\r\nsent 1\r\n",            // not a game day
           "sent 1\r\nday 31\r\n",               // out of order
           "day 31\r\nsent 1\r\ngot 5 5\r\n",    // an empty range
           "day 31\r\nsent 1\r\ngot 5\r\n",      // half a range
           "day 31\r\nsent 1\r\ngot 1 2 3\r\n",  // a word too many
           "day  31\r\nsent 1\r\n",              // two blanks
           "day 31\r\nsent 1\r\n\r\n",           // an empty line
       }) {
    EXPECT_EQ(ParseNewsCount(text), std::nullopt) << text;
  }
}

TEST(NewsCount, AnImportAddsTheRangeItAppended) {
  struct Case {
    const char* what;
    LoadedNewsCount loaded;
    std::size_t before;
    std::size_t after;
    std::optional<NewsCount> expected;
  };
  // Today is day 31 in every case. The edge lies where `before` equals the published count: 9
  // against 9 keeps the record and adds its range, while 2 against 9 means a new news file and
  // drops the old ranges as well.
  const Case cases[] = {
      {"missing: afresh", {}, 3, 5, NewsCount{31, 0, {{3, 5}}}},
      {"another day: afresh", Read({30, 9, {{9, 12}}}), 3, 5, NewsCount{31, 0, {{3, 5}}}},
      {"today: added", Read({31, 4, {{4, 6}}}), 8, 10, NewsCount{31, 4, {{4, 6}, {8, 10}}}},
      {"the news started again", Read({31, 9, {{9, 12}}}), 2, 4, NewsCount{31, 0, {{2, 4}}}},
      {"as many lines as sent", Read({31, 9, {}}), 9, 11, NewsCount{31, 9, {{9, 11}}}},
      {"damaged: left", {State::kDamaged, {}}, 3, 5, std::nullopt},
      {"unreadable: left", {State::kUnreadable, {}}, 3, 5, std::nullopt},
      {"no news appended: left", Read({31, 4, {}}), 6, 6, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountAfterImport(c.loaded, 31, c.before, c.after), c.expected) << c.what;
  }
}

TEST(NewsCount, ARoundCarriesTheLinesPastTheCountThatNoImportBrought) {
  // With 4 published of 12 lines, 4 to 11 are left; the ranges take out 5, 6 and 9, so 4, 7, 8, 10
  // and 11 remain.
  const LoadedNewsCount today = Read({31, 4, {{5, 7}, {9, 10}}});
  const NewsSelection selection = RoundNewsSelection(today, 31, 12);
  EXPECT_FALSE(selection.CarriesEvery());
  std::vector<std::size_t> carried;
  for (std::size_t line = 0; line < 12; ++line) {
    if (selection.Carries(line)) carried.push_back(line);
  }
  EXPECT_EQ(carried, (std::vector<std::size_t>{4, 7, 8, 10, 11}));

  // Every news line when the file cannot be trusted for today's news.
  struct Case {
    const char* what;
    LoadedNewsCount loaded;
    std::size_t newsLines;
  };
  // A count equal to the number of lines would still hold; the last case has 13 published against
  // 12 lines, one too many.
  const Case every[] = {
      {"missing", {}, 12},
      {"damaged", {State::kDamaged, {}}, 12},
      {"another day", Read({30, 4, {{5, 7}}}), 12},
      {"fewer lines than the count", Read({31, 13, {}}), 12},
  };
  for (const Case& c : every) {
    const NewsSelection all = RoundNewsSelection(c.loaded, 31, c.newsLines);
    EXPECT_TRUE(all.CarriesEvery()) << c.what;
    EXPECT_TRUE(all.Carries(0) && all.Carries(6)) << c.what;
  }
  EXPECT_TRUE(NewsSelection::Every().Carries(0));
  // The 12 lines read become the published count, with no ranges beside it.
  EXPECT_EQ(CountAfterRound(31, 12), (NewsCount{31, 12, {}}));
}

TEST(NewsCount, LoadsAndCountsFromDisk) {
  testing::World world;
  PosixFileSystem files;
  EXPECT_EQ(LoadNewsCount(files, "tavikn.dat").state, State::kMissing);
  world.WriteWork("tavikn.dat", "day 31\r\nsent 2\r\n");
  EXPECT_EQ(LoadNewsCount(files, "tavikn.dat").state, State::kRead);
  EXPECT_EQ(LoadNewsCount(files, "tavikn.dat").count, (NewsCount{31, 2, {}}));
  // The last line lacks its CR LF, which is how a file cut short is noticed even though its
  // numbers look whole.
  world.WriteWork("tavikn.dat", "day 31\r\nsent 2");
  EXPECT_EQ(LoadNewsCount(files, "tavikn.dat").state, State::kDamaged);
  // There but not readable: neither missing (a fresh count) nor damaged
  // (every news line again).
  FaultInjectingFileSystem faults(files);
  for (const char* what : {"open", "read"}) {
    // The file on disk is still the damaged one from above, so kUnreadable here shows that the
    // failure was seen before the content was judged.
    faults.FailEvery(what, "tavikn.dat");
    EXPECT_EQ(LoadNewsCount(faults, "tavikn.dat").state, State::kUnreadable) << what;
  }

  EXPECT_EQ(CountNewsLines(files, world.Host("lognow.txt")), 0u);
  world.WriteHost("lognow.txt", testing::CrLf({"`%News", "----", "", "Today:"}));
  EXPECT_EQ(CountNewsLines(files, world.Host("lognow.txt")), 0u);
  // Seven lines less the four header lines leave three; the 0x1A byte at the end must not count as
  // a line.
  world.WriteHost("lognow.txt", testing::CrLf({"h1", "h2", "h3", "h4", "a", "b", "c"}) + "\x1a");
  EXPECT_EQ(CountNewsLines(files, world.Host("lognow.txt")), 3u);
  for (const char* what : {"open", "read"}) {
    faults.FailEvery(what, "lognow.txt");
    // A failure has to give nullopt and not 0, since 0 is a proper answer for a file without news.
    EXPECT_EQ(CountNewsLines(faults, world.Host("lognow.txt")), std::nullopt) << what;
  }
}

}  // namespace
}  // namespace tavik
