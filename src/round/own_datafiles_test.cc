#include "round/own_datafiles.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

constexpr std::string_view kOwn = "00000000000000aa";

FolderDatafile Datafile(std::string name, std::int64_t modified, std::string world,
                        std::string seenOfOwn = "") {
  FolderDatafile datafile;
  datafile.player = name[7] - '0';
  datafile.name = std::move(name);
  datafile.modified = modified;
  datafile.header.world = std::move(world);
  datafile.header.seen[2] = std::move(seenOfOwn);
  return datafile;
}

// Player 2's world with three datafiles of its own, and others' datafiles
// that say which of them they have seen.
TEST(OwnDatafiles, AreTheOwnWorldsOldestFirstAndGoOnceEveryWorldHasSeenThem) {
  const std::vector<FolderDatafile> own = {Datafile("TKDATA.201", 20, std::string(kOwn)),
                                           Datafile("TKDATA.200", 10, ""),  // from before worlds
                                           Datafile("TKDATA.202", 30, std::string(kOwn))};
  struct Case {
    const char* what;
    std::vector<FolderDatafile> others;
    bool seen200;
    bool seen201;
  };
  const Case cases[] = {
      {"nobody else publishes", {}, true, true},
      {"seen the newest", {Datafile("TKDATA.100", 40, "bb", "TKDATA.202")}, true, true},
      {"seen the middle one", {Datafile("TKDATA.100", 40, "bb", "TKDATA.201")}, true, true},
      {"seen the oldest", {Datafile("TKDATA.100", 40, "bb", "TKDATA.200")}, true, false},
      {"seen none", {Datafile("TKDATA.100", 40, "bb")}, false, false},
      {"its newest speaks, not an older one",
       {Datafile("TKDATA.100", 40, "bb", "TKDATA.202"), Datafile("TKDATA.101", 50, "bb")},
       false,
       false},
      {"one of two worlds behind",
       {Datafile("TKDATA.100", 40, "bb", "TKDATA.202"),
        Datafile("TKDATA.500", 40, "cc", "TKDATA.200")},
       true,
       false},
      {"a world that names nothing is not waited for",
       {Datafile("TKDATA.100", 40, "")},
       true,
       true},
      // A world that shares the own number is a slip the round names; its
      // datafiles are neither the own nor a participant's that is waited for.
      {"another world with the own number", {Datafile("TKDATA.203", 40, "dd")}, true, true},
  };
  for (const Case& c : cases) {
    FolderScan scan;
    scan.datafiles = own;
    scan.datafiles.insert(scan.datafiles.end(), c.others.begin(), c.others.end());
    const auto mine = OwnDatafiles(scan, 2, std::string(kOwn));
    ASSERT_EQ(mine.size(), 3u) << c.what;
    EXPECT_EQ(mine[0]->name, "TKDATA.200") << c.what;
    EXPECT_EQ(mine[2]->name, "TKDATA.202") << c.what;
    EXPECT_EQ(SeenByEveryWorld(scan, 2, std::string(kOwn), *mine[0], mine), c.seen200) << c.what;
    EXPECT_EQ(SeenByEveryWorld(scan, 2, std::string(kOwn), *mine[1], mine), c.seen201) << c.what;
  }
}

}  // namespace
}  // namespace tavik
