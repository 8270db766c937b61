// `tavik status` through the real program, on a world after several rounds
// through a folder shared with two others: the table, the JSON, the exit
// status, and that it writes nothing.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/posix_file_system.h"
#include "run_tavik.h"
#include "status_world.h"
#include "world.h"

namespace tavik::e2e {
namespace {

using Lines = std::vector<std::string>;

// A final line feed ends the last line and adds no empty one: "a\nb\n" and "a\nb" both give {"a",
// "b"}, and an empty text gives no lines.
Lines SplitAtLineFeeds(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

class StatusEndToEnd : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture and so its own world. It is built around the current time
  // because the program runs as a separate process, and the tests expect ages such as 9 days.
  StatusEndToEnd() { folder = testing::BuildStatusWorld(world, files, std::time(nullptr)); }

  testing::World world;
  PosixFileSystem files;
  std::string folder;
};

TEST_F(StatusEndToEnd, ShowsEveryRowAndNeedsTheUser) {
  // Taken before the run and compared after it, to show that status leaves the working directory
  // as it was. The lock files are checked by name as well, in the working directory and the
  // host's.
  const auto before = testing::Snapshot(world.Work(""));
  const CommandRun run = RunTavikCommand(world.Work(""), {"status", folder});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(SplitAtLineFeeds(run.out), testing::StatusWorldTable(world, folder));
  EXPECT_EQ(testing::Snapshot(world.Work("")), before);
  EXPECT_FALSE(testing::PathExists(world.Work("tavik.lck")));
  EXPECT_FALSE(testing::PathExists(world.Host("tavik.lck")));
}

TEST_F(StatusEndToEnd, JsonGivesTheSameForScripts) {
  const CommandRun run = RunTavikCommand(world.Work(""), {"status", "--json", folder});
  EXPECT_EQ(run.exitCode, 1);
  const std::string& json = run.out;
  ASSERT_TRUE(json.starts_with("{\n") && json.ends_with("\n}\n")) << json;
  // Each participant's row, in order, by its fields.
  std::size_t at = 0;
  // The search resumes where the last match ended, so the order of this list is part of the test.
  // It also tells repeated fields apart: "number": 2 stands in the first row and again in this
  // world's own, and the second search can only match the later one.
  for (const std::string_view field : {
           R"("number": 2,)",
           R"("character": "Aldric",)",
           R"("state": "import",)",
           R"("datafile": "TKDATA.001",)",
           R"("name": "TKDATA.OUT",)",
           R"("size": 24)",
           R"("name": "MAIL3.DAT",)",
           R"("size": 16)",
           R"("freeNames": 1293,)",
           // Corin: all imported, the newest refused, has seen the newest.
           R"("number": 0,)",
           R"("character": "Corin",)",
           R"("world": "0000000000000000",)",
           R"("name": "TKDATA.002",)",
           R"("waiting": 0,)",
           R"("TKDATA.002")",
           R"("seen": "yes",)",
           R"("seenDatafile": "TKDATA.202",)",
           R"("stale": false)",
           // This world.
           R"("number": 2,)",
           R"("you": true,)",
           R"("name": "TKDATA.202",)",
           R"("waiting": null,)",
           R"("seen": null,)",
           // Brenna: away for nine days.
           R"("number": 5,)",
           R"("character": "Brenna",)",
           R"("name": "TKDATA.501",)",
           R"("waiting": 1,)",
           R"("seen": "no",)",
           R"("seenDatafile": "TKDATA.200",)",
           R"("stale": true)",
           R"("folderUnreadable": false,)",
           R"("Player 5 has not seen your datafiles for 9 days.")",
       }) {
    const std::size_t found = json.find(field, at);
    // Stops at the first field that is absent or out of order, since every later search starts
    // from this match.
    ASSERT_NE(found, std::string::npos) << field << " after " << at << "\n" << json;
    at = found + field.size();
  }
}

TEST_F(StatusEndToEnd, WithoutTheFolderOnlyThisWorld) {
  // With the journal gone and no folder named, the command ends with 0, where the full world gives
  // 1 in the tests above.
  std::filesystem::remove(world.Work("tavikj.dat"));
  const CommandRun run = RunTavikCommand(world.Work(""), {"status"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(SplitAtLineFeeds(run.out).size(), 7u) << run.out;
  // A folder that does not exist ends with 2, apart from the 1 of a world that needs the user. An
  // empty argument does the same: it is not treated like the call without a folder, which ends
  // with 0.
  EXPECT_EQ(RunTavikCommand(world.Work(""), {"status", world.Work("missing/")}).exitCode, 2);
  EXPECT_EQ(RunTavikCommand(world.Work(""), {"status", ""}).exitCode, 2);
}

}  // namespace
}  // namespace tavik::e2e
