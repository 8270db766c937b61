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

}  // namespace
}  // namespace tavik
