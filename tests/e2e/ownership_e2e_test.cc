// One game directory, one Tavik, through the real program: a second working
// directory pointed at a game another one owns, a working directory moved,
// K's warning, and a game directory that has gone away.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_tavik.h"
#include "world.h"

namespace tavik::e2e {
namespace {

using testing::CrLf;
namespace fs = std::filesystem;

// A converted game and the working directory `one` that owns it; `two` is a
// second working directory that a participant set up beside it.
struct TwoWorkingDirectories : ::testing::Test {
  testing::TempDir root;
  std::string game = root / "game/";
  std::string one = root / "one/";
  std::string two = root / "two/";

  void SetUp() override {
    fs::create_directories(game);
    testing::WriteFile(game + "KEZA.DAT", "");
    testing::WriteFile(game + "PLAYER.DAT",
                       testing::RecordBytes(testing::MakeCharacter("Brenna", 500)));
    testing::WriteFile(game + "MAIL3.DAT", "mail for three\r\n");
    for (const std::string& work : {one, two}) fs::create_directories(work);
    testing::WriteFile(one + "tavik.dat", CrLf({"1", game}));
    ASSERT_EQ(RunTavikCommand(one, {"convert"}).exitCode, 0);
  }
  // The working directory as Tavik names it: absolute, without its slash.
  static std::string Named(const std::string& work) { return work.substr(0, work.size() - 1); }
  std::string Owner() const {
    const std::string identity = testing::ReadFile(game + "tavikw.dat");
    const std::size_t at = identity.find("owner ") + 6;
    return identity.substr(at, identity.find('\r', at) - at);
  }
  std::string World() const { return testing::ReadFile(game + "tavikw.dat").substr(0, 24); }
  // Every file of the game directory, the identity and the locks included.
  std::map<std::string, std::string> GameFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(game)) {
      if (entry.is_regular_file()) files[entry.path()] = testing::ReadFile(entry.path());
    }
    return files;
  }
};

TEST_F(TwoWorkingDirectories, TheFirstCommandThatChangesTheGameMakesItsOwner) {
  EXPECT_EQ(Owner(), Named(one));
  EXPECT_TRUE(World().starts_with("world ")) << testing::ReadFile(game + "tavikw.dat");
}

// The others' lines would come in twice and the mailbox would go out of this
// game: every command that changes it refuses, naming the owner.
TEST_F(TwoWorkingDirectories, ASecondWorkingDirectoryOnAGameAnotherOwnsIsRefused) {
  testing::WriteFile(two + "tavik.dat", CrLf({"2", game}));
  testing::WriteFile(two + "TKDATA.5", CrLf({"@DATABEGIN 5", "@DATAEND"}));
  fs::create_directories(root / "share");
  const auto before = GameFiles();
  const std::string refusal = "This KEZA directory belongs to the Tavik in " + Named(one) + "!\n";
  for (const std::vector<std::string>& command : {std::vector<std::string>{"convert"},
                                                  {"export"},
                                                  {"import", "TKDATA.5"},
                                                  {"exchange", root / "share"}}) {
    const CommandRun run = RunTavikCommand(two, command);
    EXPECT_EQ(run.exitCode, 1) << command[0];
    EXPECT_EQ(run.error, refusal) << command[0];
  }
  EXPECT_EQ(GameFiles(), before);
  EXPECT_TRUE(testing::PathExists(two + "TKDATA.5"));
  EXPECT_FALSE(testing::PathExists(two + "tkdata.out"));
  EXPECT_TRUE(fs::is_empty(root / "share"));

  // The menu's E says the same and changes nothing either.
  const Screen screen = ReadScreen(RunTavik(two, "e q").output);
  EXPECT_NE(screen.transcript.find(refusal.substr(0, refusal.size() - 1)), std::string::npos)
      << screen.transcript;
  EXPECT_EQ(GameFiles(), before);
  // The owner goes on as before.
  EXPECT_EQ(RunTavikCommand(one, {"export"}).exitCode, 0);
}

// A working directory moved (or set up anew where the old one was gone)
// takes the game over; the world keeps its identity.
TEST_F(TwoWorkingDirectories, AWorkingDirectoryMovedTakesItsGameOver) {
  const std::string world = World();
  const std::string moved = root / "moved/";
  fs::rename(one, moved);
  const CommandRun run = RunTavikCommand(moved, {"export"});
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(Owner(), Named(moved));
  EXPECT_EQ(World(), world);

  // An owner that points at another game now owns this one no more.
  testing::WriteFile(moved + "tavik.dat", CrLf({"1", "NONE"}));
  testing::WriteFile(two + "tavik.dat", CrLf({"1", game}));
  EXPECT_EQ(RunTavikCommand(two, {"export", "--overwrite"}).exitCode, 0);
  EXPECT_EQ(Owner(), Named(two));
}

// K only warns: choosing the directory is no change to the game.
TEST_F(TwoWorkingDirectories, ChoosingAGameAnotherOwnsWarns) {
  testing::WriteFile(two + "tavik.dat", CrLf({"2", "NONE"}));
  const std::string warning =
      "Warning: this KEZA directory belongs to the Tavik in " + Named(one) + "!";
  const CommandRun run = RunTavikCommand(two, {"game", game});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "KEZA directory is now " + game + "\n");
  EXPECT_EQ(run.error, warning + "\n");
  EXPECT_EQ(testing::ReadFile(two + "tavik.dat"), CrLf({"2", game}));

  testing::WriteFile(two + "tavik.dat", CrLf({"2", "NONE"}));
  const Screen screen = ReadScreen(RunTavik(two, "k" + game + "\r q").output);
  EXPECT_NE(screen.transcript.find("KEZA directory is now " + game + "\n" + warning + "\n"),
            std::string::npos)
      << screen.transcript;
  // The owner's own K says nothing of the kind.
  EXPECT_EQ(RunTavikCommand(one, {"game", game}).error, "");
}

// A game directory renamed away (or a disk not mounted) is named, in the
// batch commands and in the menu's guard; the menu's screen stays that of a
// session without a directory.
TEST_F(TwoWorkingDirectories, AGameDirectoryThatHasGoneAwayIsNamed) {
  fs::rename(game, root / "elsewhere");
  const std::string named = "The KEZA directory " + game + " holds no KEZA.DAT!";
  for (const std::string command : {"convert", "export"}) {
    const CommandRun run = RunTavikCommand(one, {command});
    EXPECT_EQ(run.exitCode, 1) << command;
    EXPECT_EQ(run.error, named + "\n") << command;
  }
  const Screen screen = ReadScreen(RunTavik(one, "c q").output);
  EXPECT_NE(screen.transcript.find("Your command: \n\n" + named + "\n"), std::string::npos)
      << screen.transcript;
  EXPECT_EQ(screen.lines[0].substr(screen.lines[0].find(" - ")), " - Using NONE");
}

}  // namespace
}  // namespace tavik::e2e
