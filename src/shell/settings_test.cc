/*
 * Drives the S and K menu commands through whole scripted sessions, then checks both the
 * transcript and the bytes left in tavik.dat. A session goes through StartUp first, so a missing
 * settings file already holds -1 and NONE before the first key is read. Files persist between
 * sessions within a test, while the console starts afresh.
 */
#include "shell/settings.h"

#include "shell_fixture.h"

namespace tavik {
namespace {

using testing::CrLf;

class SettingsCommandsTest : public testing::ShellFixture {};

const std::string kMenuTail = "\nYour command: ";

TEST_F(SettingsCommandsTest, SetPlayerNumberWhenNoneIsSet) {
  // The space answers the pause after the result, which clears the screen; q then leaves the menu.
  RunSession("s7 q");
  EXPECT_EQ(world.ReadWork("tavik.dat"), "7\r\nNONE\r\n");
  EXPECT_NE(console.Transcript().find("Your command: \n\nEnter new player number: 7\n\n"
                                      "Player number is now 7\n\f"),
            std::string::npos);
  EXPECT_NE(console.Transcript().find("Player number: 7\nYour command: "), std::string::npos);
}

TEST_F(SettingsCommandsTest, ChangingANumberAsksFirst) {
  WriteSettings("4", "NONE");
  // Neither x nor n counts as consent, so no new number is asked for.
  RunSession("Sxn");
  EXPECT_EQ(world.ReadWork("tavik.dat"), "4\r\nNONE\r\n") << "untouched";
  EXPECT_NE(console.Transcript().find(
                "Your command: \n\nPlayer number already set!\n\n"
                "Changing your player number will interfere with normal game operation.\n"
                "If you are starting a new game, then proceed.\n\n"
                "Are you sure you wish to change it? \f"),
            std::string::npos);
  // The file still holds 4, so the question comes again before the 1 is read.
  RunSession("sY1 ");
  EXPECT_EQ(world.ReadWork("tavik.dat"), "1\r\nNONE\r\n");
  EXPECT_NE(console.Transcript().find("change it? \n\nEnter new player number: 1\n"),
            std::string::npos);
}

TEST_F(SettingsCommandsTest, WrongKeyIsEchoedAndRefused) {
  RunSession("sx ");
  EXPECT_NE(
      console.Transcript().find("Enter new player number: X\n\nValid player numbers are 0 to 9.\n"),
      std::string::npos);
  EXPECT_EQ(world.ReadWork("tavik.dat"), "-1\r\nNONE\r\n");
}

TEST_F(SettingsCommandsTest, SetHostDirAddsTheSlashAndKeepsTheCase) {
  testing::MakeDirectory(world.Work("Game Dir"));
  // An empty KEZA.DAT is enough, since only its presence matters here.
  testing::WriteFile(world.Work("Game Dir/KEZA.DAT"), "");
  RunSession("k" + world.Work("Game Dir") + "\r ");
  EXPECT_EQ(world.ReadWork("tavik.dat"), "-1\r\n" + world.Work("Game Dir/") + "\r\n");
  EXPECT_NE(
      console.Transcript().find("\n\nKEZA directory is now " + world.Work("Game Dir/") + "\n"),
      std::string::npos);
  EXPECT_NE(console.Transcript().find("Using " + world.Work("Game Dir/") + "\n"),
            std::string::npos);
  EXPECT_EQ(last.gameDay, 0) << "setting a directory reads no TIME.DAT";
}

TEST_F(SettingsCommandsTest, SetHostDirRefusesADirectoryWithoutTheGame) {
  RunSession("k/tmp/nowhere/\r ");
  EXPECT_NE(console.Transcript().find("Enter KEZA directory: /tmp/nowhere/\n\n"
                                      "/tmp/nowhere/KEZA.DAT not found!  This may not be a KEZA "
                                      "directory.\n"),
            std::string::npos);
  EXPECT_EQ(world.ReadWork("tavik.dat"), "-1\r\nNONE\r\n");
  RunSession("k\r");
  // One clear is for the first menu, the other for its return; the earlier session's clears went
  // with its console.
  EXPECT_EQ(console.ClearCount(), 2) << "an empty entry returns to the menu at once";
}

TEST_F(SettingsCommandsTest, SaveWritesNoneForAForgottenDirectory) {
  WriteSettings("3", "/gone/");
  // StartUp finds no KEZA.DAT in /gone/ and puts NONE in the session, so saving the new number
  // also replaces the stored path.
  RunSession("sy5 ");
  EXPECT_EQ(world.ReadWork("tavik.dat"), "5\r\nNONE\r\n");
}

TEST_F(SettingsCommandsTest, FailedSaveIsReportedAndTheCommandGoesOn) {
  // The file must exist before it is made read-only, and -1 counts as unset, so S skips its
  // question.
  WriteSettings("-1", "NONE");
  testing::MakeReadOnly(world.Work("tavik.dat"));
  RunSession("s4 ");
  EXPECT_NE(console.Transcript().find("Enter new player number: 4\nError writing TAVIK.DAT!\n\n"
                                      "Player number is now 4\n"),
            std::string::npos);
  // The session keeps the new number even though the file could not take it.
  EXPECT_EQ(last.ownNumber, 4);
}

}  // namespace
}  // namespace tavik
