/*
 * Runs whole menu sessions on scripted keys and checks what they leave on the screen, in the
 * transcript, in the colour runs and on disk. Files stay between the sessions of one test, so a
 * later RunSession starts from what an earlier one saved. When the keys run out before a quit, the
 * session ends as at the end of input, which leaves the last screen in place to be checked.
 */
#include "shell/menu.h"

#include <filesystem>

#include "shell_fixture.h"

namespace tavik {
namespace {

using testing::ColouredRun;
using testing::CrLf;

class MenuTest : public testing::ShellFixture {};

TEST_F(MenuTest, DrawsTheMenuInItsColours) {
  WriteSettings("5", world.hostDir());
  // No keys at all: the menu is drawn once and the first read ends the session.
  RunSession("");
  EXPECT_EQ(console.Screen(), "Tavik v1.30 - Using " + world.hostDir() +
                                  "\n<->-<->-<->-<->-<->-<->-<->-<->-<->-<->-<->\n"
                                  "[C]onvert PLAYER.DAT\n[I]mport data\n[E]xport data\n"
                                  "[S]et player number\n[K]EZA directory\n[Q]uit\n\n"
                                  "Player number: 5\nYour command: ");
  const auto& runs = console.Runs();
  EXPECT_EQ(runs[0], (ColouredRun{"Tavik ", 15, 0}));
  EXPECT_EQ(runs[1], (ColouredRun{"v1.30 ", 7, 0}));
  EXPECT_EQ(runs[2], (ColouredRun{"- ", 8, 0}));
  EXPECT_EQ(runs[3], (ColouredRun{"Using " + world.hostDir(), 11, 0}));
  // Runs 4 and 6, passed over here, are the line ends around the rule.
  EXPECT_EQ(runs[5], (ColouredRun{"<->-<->-<->-<->-<->-<->-<->-<->-<->-<->-<->", 9, 0}));
  EXPECT_EQ(runs[7], (ColouredRun{"[", 12, 0}));
  EXPECT_EQ(runs[8], (ColouredRun{"C", 11, 0}));
  // Counted from the end, so the lines between need no index. The prompt's closing `7 colours no
  // character and so adds no run.
  const std::vector<ColouredRun> tail(runs.end() - 6, runs.end());
  EXPECT_EQ(tail, (std::vector<ColouredRun>{{"Player number", 15, 0},
                                            {": ", 8, 0},
                                            {"5", 7, 0},
                                            {"\n", 7, 0},
                                            {"Your command", 3, 0},
                                            {": ", 8, 0}}));
}

TEST_F(MenuTest, TheTitleIsCutTo255CharactersWithItsColourCodes) {
  // "`%Tavik `7v1.30 `8- `!Using " takes 28 of the 255, leaving 227 for the
  // game directory: relative ones here, two levels deep to reach the length.
  for (const std::size_t length : {227u, 228u, 240u}) {
    const std::string outer = std::string(100, 'o') + "/";
    // For 227: outer is 101 characters, then 125 of 'i' and the closing slash make 227.
    const std::string dir = outer + std::string(length - outer.size() - 1, 'i') + "/";
    std::filesystem::create_directories(world.Work(dir));
    // Without this file the directory would count as one that has lost its game.
    testing::WriteFile(world.Work(dir + "keza.dat"), "");
    WriteSettings("5", dir);
    RunSession("");
    // 227 fits whole, 228 loses just its closing slash, and 240 loses 13 characters.
    const std::string shown = dir.substr(0, 227);
    EXPECT_TRUE(console.Screen().starts_with("Tavik v1.30 - Using " + shown + "\n<->-")) << length;
    EXPECT_EQ(console.Runs()[3], (ColouredRun{"Using " + shown, 11, 0})) << length;
    EXPECT_EQ(last.hostDir, dir) << "the setting itself is kept whole";
  }
}

TEST_F(MenuTest, WithoutANumberTheMenuAsksForOne) {
  RunSession("");
  EXPECT_TRUE(
      console.Screen().ends_with("[Q]uit\n\nPlease set your player number.\nYour command: "));
  // Fourth from the end: behind it come the line end, "Your command" and ": ".
  EXPECT_EQ(console.Runs()[console.Runs().size() - 4],
            (ColouredRun{"Please set your player number.", 14, 0}));
}

TEST_F(MenuTest, GuardsComeInOrder) {
  // Neither number nor directory is set here, so seeing the number's message proves it is checked
  // first. The mixed case shows that both forms of a letter work.
  for (const char key : {'c', 'I', 'e'}) {
    // The space answers the message's wait for a key; the form feed expected below is the redraw
    // after it.
    RunSession(std::string(1, key) + " ");
    EXPECT_TRUE(
        console.Transcript().find("Your command: \n\nYou must set your player number first!\n\f") !=
        std::string::npos)
        << key;
  }
  // With a number in place the guard gets as far as the directory.
  WriteSettings("3", "NONE");
  RunSession("C ");
  EXPECT_NE(console.Transcript().find("\n\nYou must set your KEZA directory first!\n\f"),
            std::string::npos);
  // 42 counts as set and the menu shows it, so only the range check can refuse it.
  WriteSettings("42", world.hostDir());
  RunSession("E ");
  EXPECT_NE(console.Transcript().find("Player number: 42\nYour command: \n\n"
                                      "Your player number must be 0 to 9!\n\f"),
            std::string::npos);
}

// A directory that has lost its game is named, for C, I and E alike; the
// menu's screen is the one of a session that never had a directory.
TEST_F(MenuTest, ADirectoryWithoutTheGameIsNamedByTheGuard) {
  WriteSettings("3", "NONE");
  RunSession("Q");
  // Taken after Q, as in the loop below, so both screens end the same way.
  const std::string neverSet = console.Screen();
  WriteSettings("3", "/games/keza/");
  for (const char key : {'C', 'i', 'E'}) {
    RunSession(std::string(1, key) + " Q");
    EXPECT_NE(console.Transcript().find("Your command: \n\nThe KEZA directory /games/keza/ holds "
                                        "no KEZA.DAT!\n\f"),
              std::string::npos)
        << key;
    EXPECT_EQ(console.Screen(), neverSet);
  }
}

TEST_F(MenuTest, OtherKeysAreIgnoredWithoutARedraw) {
  RunSession("xz1\x1b[q");
  // The one clearing is the first drawing; a redraw for an ignored key would raise the count.
  EXPECT_EQ(console.ClearCount(), 1);
  EXPECT_TRUE(console.Transcript().ends_with("Your command: \n"));
}

TEST_F(MenuTest, QuitRestoresColoursAndEndsWithZero) {
  EXPECT_EQ(RunSession("Q"), 0);
  EXPECT_EQ(console.Foreground(), 7);
  EXPECT_EQ(console.Background(), 0);
  EXPECT_TRUE(console.AtLineStart());
  EXPECT_FALSE(testing::PathExists(world.Work("tavikl.dat"))) << "no host directory: nothing";
}

// Quit's save of the marks may wait for another Tavik: the wait's colour
// does not outlast the program.
TEST_F(MenuTest, QuitAfterWaitingForAnotherTavikRestoresColours) {
  // The test itself plays the other Tavik by holding the world's lock file.
  auto other = files.TryLock(world.Host("tavik.lck"));
  ASSERT_EQ(other.result, LockResult::kTaken);
  // The lock is let go on the third sleep, so the wait is certain to happen and certain to end.
  clock.OnSleep([&] {
    if (clock.Sleeps() == 3) other.lock.reset();
  });
  // K must set the directory first, since quit saves marks only with one set.
  EXPECT_EQ(RunSession("k" + world.hostDir() + "\r q"), 0);
  EXPECT_NE(console.Transcript().find("Waiting for another Tavik...Done"), std::string::npos);
  EXPECT_EQ(console.Foreground(), 7);
  EXPECT_EQ(console.Background(), 0);
  EXPECT_TRUE(testing::PathExists(world.Work("tavikl.dat")));
}

TEST_F(MenuTest, QuitSavesMarksOnlyWhenTheFileIsMissing) {
  world.WriteHost("bar.txt", CrLf(testing::BoardOf("b")));
  RunSession("k" + world.hostDir() + "\r q");
  // Only the bar board was written, so its two marks are filled and the other six lines are empty.
  EXPECT_EQ(world.ReadWork("tavikl.dat"), CrLf({"b17", "b18", "", "", "", "", "", ""}));
  // Were the second quit to renew the marks, they would read c17 and c18.
  world.WriteHost("bar.txt", CrLf(testing::BoardOf("c")));
  RunSession("q");
  EXPECT_EQ(world.ReadWork("tavikl.dat"), CrLf({"b17", "b18", "", "", "", "", "", ""}));
}

TEST_F(MenuTest, BreakAndEndOfInputEndWith255WithoutTheQuitSteps) {
  world.WriteHost("bar.txt", CrLf(testing::BoardOf("b")));
  // Directory and board are set up as for a quit that saves marks, so the missing file below shows
  // that the quit steps did not run.
  EXPECT_EQ(RunSession("k" + world.hostDir() + "\r \x03"), 255);
  EXPECT_TRUE(console.Transcript().ends_with("Your command: ^C\n"));
  EXPECT_FALSE(testing::PathExists(world.Work("tavikl.dat")));
  // Here the input ends inside the S command, not at the menu, and the status is the same.
  EXPECT_EQ(RunSession("s"), 255);
}

}  // namespace
}  // namespace tavik
