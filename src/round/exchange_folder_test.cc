/*
 * Checks the rules for datafile names and the choice of files to keep, using tables of names and
 * made-up times, with no real folder involved. The name tests cover recognition, the base 36 index
 * in both directions and the next free name. The last test builds on that index, which decides
 * between files modified at the same time.
 */
#include "round/exchange_folder.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

// PublishedName writes capitals, so a table name in small letters must be raised before the two
// are compared.
std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

TEST(ExchangeFolder, WhichNamesAreDatafiles) {
  struct Case {
    std::string_view name;
    bool datafile;
  };
  const Case cases[] = {
      {"TKDATA.30A", true},
      {"tkdata.30a", true},
      {"TkData.9zZ", true},
      {"TKDATA.000", true},
      {"TKDATA.1", false},
      {"TKDATA.10", false},
      {"TKDATA.1000", false},
      {"TkData.Out", false},
      {"TKDATA.A00", false},  // no player's digit
      {"TKDATA.3_0", false},
      {"TKDATA.3-0", false},
      {"TKDATA.30 ", false},
      {"TKDATA", false},
      {"TKDATA.", false},
      {"TKDATA.TMP", false},
      {"TKDATA.30A.sync-conflict-20260703-120000-ABCDEFG", false},
      {"TKDATA.sync-conflict-20260703-120000-ABCDEFG.30A", false},
      {"TKDATA.100 (1)", false},
      {"TKDATA.30A.bak", false},
      {"TKDATA.bak", false},
      {"TKDATAX.30A", false},
      {"XTKDATA.30A", false},
      {"tkdata30A", false},
      {".tavik-a1B2c3", false},       // our own temporary file
      {".TKDATA.30A", false},         // a dotfile
      {".TKDATA.30A.Gx81Qa", false},  // rsync's temporary file
      {".syncthing.TKDATA.30A.tmp", false},
      {"~syncthing~TKDATA.30A.tmp", false},
      {"TKDATA.30A.part", false},
      {"TKDATA.30A.PARTIAL", false},
      {"TKDATA.30A.!sync", false},
      {"TKDATA.30A.crdownload", false},
      {"TKDATA.30A.tmp", false},
      {"TKDATA.30A~", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFolderDatafileName(c.name), c.datafile) << c.name;
  }
}

TEST(ExchangeFolder, PublishedNamesInBase36) {
  struct Case {
    std::string_view name;
    int player;
    std::optional<int> index;
  };
  // The first character after the dot is the player, the other two the index: 3ZZ gives 35 * 36 +
  // 35 = 1295, and 310 gives 1 * 36 + 0 = 36.
  const Case cases[] = {
      {"TKDATA.300", 3, 0},
      {"TKDATA.309", 3, 9},
      {"TKDATA.30A", 3, 10},
      {"tkdata.30a", 3, 10},
      {"TKDATA.310", 3, 36},
      {"TKDATA.3ZZ", 3, 1295},
      {"TKDATA.0Z0", 0, 1260},
      {"TKDATA.30A", 2, std::nullopt},
      {"TKDATA.3A", 3, std::nullopt},
      {"TKDATA.30AB", 3, std::nullopt},
      {"TKDATA.3_0", 3, std::nullopt},
      {"TKDATA.OUT", 3, std::nullopt},
      {"TKDATX.30A", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PublishedIndex(c.name, c.player), c.index) << c.name;
    if (c.index) {
      // The way back: the index must produce the same name again, apart from case.
      EXPECT_EQ(PublishedName(c.player, *c.index), UpperName(c.name)) << c.name;
    }
  }
}

TEST(ExchangeFolder, TheNextFreeNameAfterTheOwnHighest) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::optional<std::string> next;
  };
  std::vector<std::string> allButOne;
  for (int index = 0; index < kPublishedNames; ++index) {
    // Leaves a single gap in the middle, 500 = 13 * 36 + 32, which is TKDATA.3DW. The highest name
    // is taken, so only a search from the bottom can find it.
    if (index != 500) allButOne.push_back(PublishedName(3, index));
  }
  std::vector<std::string> all = allButOne;
  all.push_back(PublishedName(3, 500));
  const Case cases[] = {
      {"an empty folder", {}, "TKDATA.300"},
      {"others' names only", {"TKDATA.100", "TKDATA.2ZZ", "TKDATA.OUT"}, "TKDATA.300"},
      {"after the highest", {"TKDATA.300", "TKDATA.301"}, "TKDATA.302"},
      {"a gap is not filled", {"TKDATA.302"}, "TKDATA.303"},
      {"into the letters", {"TKDATA.309"}, "TKDATA.30A"},
      {"to the next high digit", {"tkdata.30z"}, "TKDATA.310"},
      {"past ZZ the lowest free", {"TKDATA.3ZZ", "TKDATA.300", "TKDATA.302"}, "TKDATA.301"},
      {"only one left", allButOne, PublishedName(3, 500)},
      {"none left", all, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextFreeName(c.names, 3), c.next) << c.what;
  }
}

TEST(ExchangeFolder, KeepSelectsTheOwnOldOnesButNeverTheNewest) {
  constexpr std::int64_t kDay = 86400;
  constexpr std::int64_t kNow = 1000 * kDay;
  const std::vector<FolderFile> files = {
      {"TKDATA.300", kNow - 40 * kDay}, {"TKDATA.301", kNow - 31 * kDay},
      {"TKDATA.302", kNow - 30 * kDay}, {"TKDATA.303", kNow - 2 * kDay},
      {"TKDATA.100", kNow - 90 * kDay},  // another participant's: never
      {"TKDATA.OUT", kNow - 90 * kDay},
  };
  // TKDATA.302 is exactly 30 days old and stays; 301, at 31 days, goes.
  EXPECT_EQ(ExpiredPublished(files, 3, kNow, 30),
            (std::vector<std::string>{"TKDATA.300", "TKDATA.301"}));
  // With no days to keep, every own file but the newest, 303, has expired.
  EXPECT_EQ(ExpiredPublished(files, 3, kNow, 0),
            (std::vector<std::string>{"TKDATA.300", "TKDATA.301", "TKDATA.302"}));
  // A hundred days on, all four own files are past the limit, yet the newest is still spared,
  // which leaves three.
  EXPECT_EQ(ExpiredPublished(files, 3, kNow + 100 * kDay, 1).size(), 3u);
  // Player 5 has no files, so there is no newest one, and the result is empty rather than a
  // failure.
  EXPECT_EQ(ExpiredPublished(files, 5, kNow, 0).size(), 0u);

  // The newest is the one modified last, then the highest by name.
  EXPECT_EQ(NewestPublished(files, 3)->name, "TKDATA.303");
  // Three files share the time 5, so the index decides: 30B is 11, 30C is 12 and 3A0 is 360. 3ZZ
  // has the highest index of all but was modified earlier, so it must lose.
  const std::vector<FolderFile> sameTime = {
      {"TKDATA.30B", 5}, {"TKDATA.3A0", 5}, {"TKDATA.30C", 5}, {"TKDATA.3ZZ", 4}};
  EXPECT_EQ(NewestPublished(sameTime, 3)->name, "TKDATA.3A0");
  // The file spared is the one that won the tie; 3ZZ expires despite its higher name.
  EXPECT_EQ(ExpiredPublished(sameTime, 3, 1000 * kDay, 0),
            (std::vector<std::string>{"TKDATA.30B", "TKDATA.30C", "TKDATA.3ZZ"}));
  EXPECT_FALSE(NewestPublished(sameTime, 4));
}

}  // namespace
}  // namespace tavik
