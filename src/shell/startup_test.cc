#include "shell_fixture.h"

namespace tavik {
namespace {

using testing::CrLf;

class StartupTest : public testing::ShellFixture {};

TEST_F(StartupTest, CreatesTheSettingsFileWithItsDefaults) {
  EXPECT_EQ(RunSession(""), 255);
  EXPECT_EQ(world.ReadWork("tavik.dat"), "-1\r\nNONE\r\n");
  EXPECT_EQ(last.ownNumber, -1);
  EXPECT_EQ(last.hostDir, "NONE");
  EXPECT_FALSE(testing::PathExists(world.Work("tavikl.dat")));
  EXPECT_EQ(console.Transcript().substr(0, 1), "\f") << "the first output is the cleared screen";
}

TEST_F(StartupTest, ReadsTheSettingsLines) {
  const struct {
    std::string content;
    std::int16_t ownNumber;
  } kCases[] = {
      {" 5\r\nNONE\r\n", 5},          {"5 \r\nNONE\r\n", 0},
      {"42\r\nNONE\r\n", 42},         {"x\r\nNONE\r\n", 0},
      {"-32768\r\nNONE\r\n", -32768}, {"40000\r\nNONE\r\n", -1},  // outside 16 bits: no number set
  };
  for (const auto& c : kCases) {
    world.WriteWork("tavik.dat", c.content);
    RunSession("");
    EXPECT_EQ(last.ownNumber, c.ownNumber) << c.content;
  }
}

TEST_F(StartupTest, EmptySettingsFileMeansTheWorkingDirectory) {
  world.WriteWork("tavik.dat", "");
  RunSession("");
  EXPECT_EQ(last.ownNumber, 0);
  EXPECT_EQ(last.hostDir, "NONE") << "no KEZA.DAT in the working directory";
  world.WriteWork("KEZA.DAT", "");
  RunSession("");
  EXPECT_EQ(last.hostDir, "");
  EXPECT_NE(console.Screen().find("Using \n"), std::string::npos);
}

TEST_F(StartupTest, HostDirWithoutTheGameIsForgottenForThisRunOnly) {
  WriteSettings("3", "/no/such/dir/");
  RunSession("");
  EXPECT_EQ(last.hostDir, "NONE");
  EXPECT_EQ(world.ReadWork("tavik.dat"), "3\r\n/no/such/dir/\r\n");
}

TEST_F(StartupTest, TakesAndSavesMarksWhenTheMarksFileIsMissing) {
  WriteSettings("3", world.hostDir());
  world.WriteHost("dirt.txt", CrLf({"one", "two", "three"}));
  world.WriteHost("TIME.DAT", "17\r\n");
  RunSession("");
  EXPECT_EQ(world.ReadWork("tavikl.dat"), CrLf({"", "", "", "", "", "", "one", "three"}));
  EXPECT_EQ(last.gameDay, 17);
}

TEST_F(StartupTest, LoadsMarksWhenTheMarksFileExists) {
  WriteSettings("3", world.hostDir());
  world.WriteWork("TAVIKL.DAT", CrLf({"a", "b"}));
  world.WriteHost("dirt.txt", CrLf({"one"}));
  RunSession("");
  EXPECT_EQ(last.marks.barMark1, "a");
  EXPECT_EQ(last.marks.dirtMark1, "");
  EXPECT_EQ(world.ReadWork("TAVIKL.DAT"), CrLf({"a", "b"}));
}

TEST_F(StartupTest, GameDayOutside16BitsIsZero) {
  WriteSettings("3", world.hostDir());
  for (const auto& [text, day] :
       {std::pair{"-5", -5}, std::pair{"32768", 0}, std::pair{"day", 0}, std::pair{"$10", 16}}) {
    world.WriteHost("time.dat", std::string(text) + "\r\n");
    RunSession("");
    EXPECT_EQ(last.gameDay, day) << text;
  }
}

// A start file that is there but fails to open or to read is never taken
// for missing: it is not written over, and the commands that depend on it
// show the failure and change nothing.
TEST_F(StartupTest, AStartFileThatCannotBeReadStopsWhatDependsOnIt) {
  const std::string settings = CrLf({"3", world.hostDir()});
  const std::string marks = CrLf({"a", "b", "c", "d", "e", "f", "g", "h"});
  struct Case {
    const char* file;
    const char* message;
    bool stopsSettings;  // S and K refuse too
    std::int16_t gameDay;
  };
  const Case cases[] = {
      {"tavik.dat", "Error reading TAVIK.DAT!", true, 0},
      {"tavikl.dat", "Error reading TAVIKL.DAT!", false, 17},
      {"time.dat", "Error reading TIME.DAT!", false, 0},
  };
  for (const Case& c : cases) {
    for (const char* what : {"open", "read"}) {
      SCOPED_TRACE(std::string(what) + " " + c.file);
      world.WriteWork("tavik.dat", settings);
      world.WriteWork("tavikl.dat", marks);
      world.WriteHost("time.dat", "17\r\n");
      files.FailEvery(what, c.file);
      // E, C and I each show the failure and wait for a key; S then K
      // either do the same or run (an unchanged number, an empty entry).
      RunSession("e c i sN k\r q");
      files.FailEvery("", "");
      const std::string& shown = console.Transcript();
      const std::string failure = std::string("\n\n") + c.message + "\n";
      std::size_t count = 0;
      for (std::size_t at = shown.find(failure); at != std::string::npos;
           at = shown.find(failure, at + 1)) {
        ++count;
      }
      EXPECT_EQ(count, c.stopsSettings ? 5u : 3u) << shown;
      EXPECT_EQ(world.ReadWork("tavik.dat"), settings);
      EXPECT_EQ(world.ReadWork("tavikl.dat"), marks);
      EXPECT_EQ(world.ReadHost("time.dat"), "17\r\n");
      EXPECT_FALSE(testing::PathExists(world.Work("tkdata.out")));
      EXPECT_EQ(last.gameDay, c.gameDay);
    }
  }
}

// A marks file that cannot be read at quit (that opens neither for reading
// nor for update, as one without read permission) is not missing, and is
// not replaced by the marks of the files as they stand.
TEST_F(StartupTest, QuitLeavesAMarksFileThatCannotBeRead) {
  WriteSettings("3", world.hostDir());
  world.WriteHost("dirt.txt", CrLf({"one", "two", "three"}));
  RunSession("");
  world.WriteWork("tavikl.dat", "old\r\n");
  files.FailEvery("open", "tavikl.dat");
  EXPECT_EQ(RunSession("q"), 0);
  files.FailEvery("", "");
  EXPECT_EQ(world.ReadWork("tavikl.dat"), "old\r\n");
}

}  // namespace
}  // namespace tavik
