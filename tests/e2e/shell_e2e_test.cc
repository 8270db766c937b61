// The program as a user meets it: keys on standard input, the screen and
// the files afterwards.
#include <gtest/gtest.h>

#include "run_tavik.h"
#include "version.h"
#include "world.h"

namespace tavik::e2e {
namespace {

using testing::CrLf;

// The first line of every screen, up to the game's directory.
const std::string kTitle = "Tavik v" + std::string(kShownVersion) + " - Using ";

const std::vector<std::string> kMenu = {"<->-<->-<->-<->-<->-<->-<->-<->-<->-<->-<->",
                                        "[C]onvert PLAYER.DAT",
                                        "[I]mport data",
                                        "[E]xport data",
                                        "[S]et player number",
                                        "[K]EZA directory",
                                        "[Q]uit",
                                        ""};

TEST(ShellEndToEnd, FirstRunShowsTheMenuAndQuitEndsWithZero) {
  testing::World world;
  const ProgramRun run = RunTavik(world.Work(""), "q");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(world.ReadWork("tavik.dat"), "-1\r\nNONE\r\n");
  const Screen screen = ReadScreen(run.output);
  EXPECT_TRUE(run.output.starts_with("\x1b[2J\x1b[H")) << "nothing before the cleared screen";
  EXPECT_EQ(screen.clears, 1);
  std::vector<std::string> expected = {kTitle + "NONE"};
  expected.insert(expected.end(), kMenu.begin(), kMenu.end());
  expected.insert(expected.end(), {"Please set your player number.", "Your command: ", ""});
  EXPECT_EQ(screen.lines, expected);
  EXPECT_EQ(screen.runs[0], (ScreenRun{"Tavik ", 15, 0}));
  EXPECT_EQ(screen.runs[3], (ScreenRun{"Using NONE", 11, 0}));
  EXPECT_TRUE(screen.sawReset) << "quit gives the terminal its own colours back";
  EXPECT_TRUE(run.output.ends_with("\x1b[0m\r\n"));
}

TEST(ShellEndToEnd, SettingsAreSetAndKeptAcrossRuns) {
  testing::World world;
  ProgramRun run = RunTavik(world.Work(""), "s7 k" + world.hostDir() + "\r q");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(world.ReadWork("tavik.dat"), "7\r\n" + world.hostDir() + "\r\n");
  EXPECT_TRUE(testing::PathExists(world.Work("tavikl.dat"))) << "quit saved the marks";
  run = RunTavik(world.Work(""), "q");
  const Screen screen = ReadScreen(run.output);
  EXPECT_EQ(screen.lines[0], kTitle + world.hostDir());
  EXPECT_EQ(screen.lines[9], "Player number: 7");
}

TEST(ShellEndToEnd, EndOfInputAndBreakEndWith255) {
  testing::World world;
  EXPECT_EQ(RunTavik(world.Work(""), "").exitCode, 255);
  const ProgramRun broken = RunTavik(world.Work(""), "s\x03");
  EXPECT_EQ(broken.exitCode, 255);
  EXPECT_TRUE(broken.output.ends_with("^C\r\n"));
  EXPECT_EQ(ReadScreen(broken.output).transcript.find("\x1b[0m"), std::string::npos);
}

// The start-up's recovery waits for a key before the menu is drawn; the
// session can end there too, and it ends as it does at the menu.
TEST(ShellEndToEnd, EndOfInputAndBreakAtTheStartUpKeyWaitEndWith255) {
  testing::World world;
  world.WriteWork("tavikj.dat", "not a journal\r\n");
  const ProgramRun ended = RunTavik(world.Work(""), "");
  EXPECT_EQ(ended.exitCode, 255);
  EXPECT_NE(ended.output.find("The journal TAVIKJ.DAT is damaged!\r\n"), std::string::npos);
  EXPECT_TRUE(ended.output.ends_with("tavik abandon (see man tavik).\r\n"));
  const ProgramRun broken = RunTavik(world.Work(""), "\x03");
  EXPECT_EQ(broken.exitCode, 255);
  EXPECT_TRUE(broken.output.ends_with("(see man tavik).\r\n^C\r\n"));
}

TEST(ShellEndToEnd, ControlBytesAreNeverSentToTheTerminal) {
  testing::World world;
  world.WriteWork("tavik.dat", CrLf({"1", "\x1b[31mevil\x07"}));
  world.WriteWork("KEZA.DAT", "");
  const ProgramRun run = RunTavik(world.Work(""), "q");
  // The stored directory holds no KEZA.DAT, so NONE shows; the name itself
  // is shown by K's refusal.
  const ProgramRun refused = RunTavik(world.Work(""), std::string("k\x01x\r q"));
  EXPECT_NE(refused.output.find("?x/KEZA.DAT not found!"), std::string::npos);
  ReadScreen(run.output);
}

}  // namespace
}  // namespace tavik::e2e
