// The batch commands through the real program: each against its menu
// command on the same world, the usage errors, and exchange rounds of three
// worlds through one shared folder and through folders kept in step by rsync.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "run_tavik.h"
#include "version.h"
#include "world.h"

namespace tavik::e2e {
namespace {

using testing::BoardOf;
using testing::CrLf;
using testing::MakeCharacter;
using testing::RecordBytes;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Lines split at LF or CR LF, the empty ones left out: the batch output
// keeps empty lines only as separators, the screen as spacing.
Lines TextLines(const std::string& text) {
  Lines lines;
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void SetUpWorld(const std::string& work, const std::string& host, int number,
                std::string_view name) {
  fs::create_directories(host);
  testing::WriteFile(work + "tavik.dat", CrLf({std::to_string(number), host}));
  testing::WriteFile(host + "KEZA.DAT", "");
  testing::WriteFile(host + "PLAYER.DAT", RecordBytes(MakeCharacter(name, 500)));
  testing::WriteFile(host + "TIME.DAT", "31\r\n");
  testing::WriteFile(host + "BAR.TXT", CrLf(BoardOf(std::string(name) + " bar ")));
  testing::WriteFile(host + "DARKBAR.TXT", CrLf(BoardOf(std::string(name) + " dark ")));
  testing::WriteFile(host + "LOGNOW.TXT", CrLf({"`%News", "----", "", "Today:"}));
  testing::WriteFile(host + "GARDEN.TXT", CrLf({"a rose", "a lily"}));
  testing::WriteFile(host + "DIRT.TXT", CrLf({"dirt one", "dirt two", "dirt three"}));
}

// Two copies of one world: one driven by the menu, one by batch commands.
struct TwinWorlds : ::testing::Test {
  testing::TempDir root;
  std::string menu = root / "menu/";
  std::string batch = root / "batch/";

  void SetUp() override {
    for (const std::string& work : {menu, batch}) {
      SetUpWorld(work, work + "game/", 1, "Brenna");
    }
  }
  void Both(const std::function<void(const std::string&)>& change) const {
    change(menu);
    change(batch);
  }
  // The files of a world, its own directory's name taken out; the datafile
  // header's time line too, which may fall in another minute.
  std::map<std::string, std::string> Files(const std::string& work) const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(work)) {
      // Each world's identity is its own, made at random.
      if (!entry.is_regular_file() || entry.path().filename() == "tavikw.dat") continue;
      std::string content = testing::ReadFile(entry.path().string());
      const std::size_t time = content.find("(*-  Time: ");
      if (time != std::string::npos) content.erase(time, content.find('\r', time) - time);
      const std::size_t own = content.find(work);
      if (own != std::string::npos) content.erase(own, work.size());
      files[entry.path().string().substr(work.size())] = content;
    }
    return files;
  }
};

// The menu's lines for one command: after the prompt it was given at, less
// the `skip` lines of its questions, and up to the next menu.
Lines MenuCommandLines(const std::string& screen, std::size_t skip) {
  const Screen shown = ReadScreen(screen);
  const std::string& all = shown.transcript;
  const std::size_t start = all.find("Your command: ") + 14;
  const std::size_t end = all.find('\f', start);
  Lines lines = TextLines(all.substr(start, end - start));
  if (lines.size() < skip) {
    ADD_FAILURE() << "the menu showed only " << lines.size() << " lines:\n" << all;
    return lines;
  }
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(skip));
  return lines;
}

TEST_F(TwinWorlds, EachBatchCommandDoesWhatItsMenuCommandDoes) {
  struct Step {
    std::string keys;  // the menu's, one command then quit
    std::size_t questionLines;
    Lines arguments;
    int exitCode;
    std::function<void(const std::string&)> before;
  };
  const auto none = [](const std::string&) {};
  const Step steps[] = {
      {"cy", 1, {"convert"}, 0, none},
      {"cy", 1, {"convert"}, 1, none},  // refused: converted already
      {"e",
       0,
       {"export"},
       0,
       [](const std::string& work) {
         testing::WriteFile(work + "game/MAIL3.DAT", CrLf({"to three"}));
         testing::WriteFile(work + "game/LOGNOW.TXT",
                            CrLf({"`%News", "----", "", "Today:", "a duel"}));
       }},
      {"itkdata.out\r", 4, {"import", "tkdata.out"}, 1, none},  // the own datafile
      {"inothere\r", 4, {"import", "nothere"}, 1, none},
      // Converted: --renumber answers S's question with Y.
      {"sy7", 5, {"player", "--renumber", "7"}, 0, none},
      {"kgame\r", 1, {"game", "game"}, 0, none},
      {"knowhere\r", 1, {"game", "nowhere"}, 1, none},
      {"c",
       0,
       {"convert"},
       1,
       [](const std::string& work) { testing::WriteFile(work + "tavik.dat", "-1\r\nNONE\r\n"); }},
  };
  for (const Step& step : steps) {
    Both(step.before);
    const ProgramRun menuRun = RunTavik(menu, step.keys + " q");
    ASSERT_EQ(menuRun.exitCode, 0) << step.keys;
    const CommandRun batchRun = RunTavikCommand(batch, step.arguments);
    EXPECT_EQ(batchRun.exitCode, step.exitCode) << step.keys;
    EXPECT_EQ(Files(batch), Files(menu)) << step.keys;
    Lines shown = TextLines(batchRun.out);
    for (const std::string& line : TextLines(batchRun.error)) shown.push_back(line);
    EXPECT_EQ(shown, MenuCommandLines(menuRun.output, step.questionLines)) << step.keys;
    // Plain lines: no escape, no CR, no empty line first or twice.
    for (const std::string& stream : {batchRun.out, batchRun.error}) {
      EXPECT_EQ(stream.find_first_of("\x1b\r"), std::string::npos) << step.keys;
      EXPECT_FALSE(stream.starts_with("\n")) << step.keys;
      EXPECT_EQ(stream.find("\n\n\n"), std::string::npos) << step.keys;
    }
    EXPECT_EQ(batchRun.error.empty(), step.exitCode == 0) << step.keys;
  }
}

TEST_F(TwinWorlds, ExportKeepsAnExistingDatafileUnlessToldToOverwrite) {
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  testing::WriteFile(batch + "TKDATA.OUT", "not sent yet\r\n");
  const CommandRun kept = RunTavikCommand(batch, {"export"});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.error, "TKDATA.OUT already exists!\n");
  EXPECT_EQ(testing::ReadFile(batch + "TKDATA.OUT"), "not sent yet\r\n");
  const CommandRun written = RunTavikCommand(batch, {"export", "--overwrite"});
  EXPECT_EQ(written.exitCode, 0);
  EXPECT_EQ(written.out, "Exporting player 1's data...Done\n\nExport complete: TKDATA.OUT\n");
  EXPECT_NE(testing::ReadFile(batch + "TKDATA.OUT"), "not sent yet\r\n");
}

// Marks that cannot be saved make the next export carry the same lines
// again: the command goes on, but its status says that it failed.
// What decides what is new next time (the marks, the ledger) commits with
// the change or nothing does: marks left behind would send the same lines
// again, a ledger without the line would take the same datafile again.
TEST_F(TwinWorlds, BookkeepingThatCannotBeWrittenStopsTheCommandWithNothingChanged) {
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  fs::permissions(batch + "tavikl.dat", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directories(root / "share");
  const Lines commands[] = {{"export"}, {"exchange", root / "share"}};
  for (const Lines& command : commands) {
    const CommandRun run = RunTavikCommand(batch, command);
    EXPECT_EQ(run.exitCode, 2) << command[0];
    // After the menu's text, the file with its directory and the system's reason.
    EXPECT_EQ(run.error, "Error writing TAVIKL.DAT! (" + batch + "tavikl.dat: Permission denied)\n")
        << command[0];
  }
  EXPECT_FALSE(testing::PathExists(batch + "tkdata.out"));
  EXPECT_TRUE(fs::is_empty(root / "share"));
  fs::permissions(batch + "tavikl.dat", fs::perms::owner_all);

  testing::WriteFile(batch + "taviki.dat", "");
  fs::permissions(batch + "taviki.dat", fs::perms::owner_read | fs::perms::group_read);
  testing::WriteFile(batch + "tkdata.5", testing::CrLf({"@DATABEGIN 5", "@DATAEND"}));
  const CommandRun import = RunTavikCommand(batch, {"import", "tkdata.5"});
  EXPECT_EQ(import.exitCode, 2);
  EXPECT_EQ(import.error,
            "Error writing TAVIKI.DAT! (" + batch + "taviki.dat: Permission denied)\n");
  EXPECT_EQ(import.out.find("Import complete"), std::string::npos) << import.out;
  EXPECT_TRUE(testing::PathExists(batch + "tkdata.5"));
}

// A game file that cannot be written is named, in a log, with its directory
// and the system's reason; read-only stops root too, so this holds for every
// user.
TEST_F(TwinWorlds, AGameFileThatCannotBeWrittenIsNamedWithItsPathAndReason) {
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  fs::permissions(batch + "game/LOGNOW.TXT", fs::perms::owner_read | fs::perms::group_read);
  testing::WriteFile(batch + "tkdata.5", testing::CrLf({"@DATABEGIN 5", "@LOGSTART",
                                                        "news from five", "@LOGEND", "@DATAEND"}));
  const CommandRun run = RunTavikCommand(batch, {"import", "tkdata.5"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.error,
            "Error writing LOGNOW.TXT! (" + batch + "game/LOGNOW.TXT: Permission denied)\n");
  EXPECT_TRUE(testing::PathExists(batch + "tkdata.5"));
}

// A link under the lock's name would let two rounds run at once and send the
// news twice: the command is refused instead.
TEST_F(TwinWorlds, ALockFileThatIsALinkRefusesTheCommand) {
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  fs::remove(batch + "tavik.lck");
  fs::create_symlink(root / "elsewhere", batch + "tavik.lck");
  const CommandRun run = RunTavikCommand(batch, {"export"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.error, "tavik.lck is not a regular file!\n");
  EXPECT_FALSE(testing::PathExists(batch + "tkdata.out"));
  EXPECT_FALSE(testing::PathExists(root / "elsewhere"));
}

// SIGTERM delivered by strace as the round enters its k-th opening of the
// folder, for every k: the later ones come after the round's last line, when
// no console write is left to take the signal, and still end it with 255.
TEST_F(TwinWorlds, ASignalAtAnyOpeningOfTheFolderEndsTheRoundWith255) {
  const std::string share = root / "share";
  fs::create_directories(share);
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  ASSERT_EQ(RunTavikCommand(batch, {"exchange", share}).exitCode, 0);
  const CommandRun quiet = RunTavikCommand(batch, {"exchange", share});
  ASSERT_EQ(quiet.exitCode, 0);
  const std::string trace = root / "trace";
  // The openings of the folder that strace saw in the last run.
  const auto openings = [&trace] {
    const std::string traced = testing::ReadFile(trace);
    int count = 0;
    for (std::size_t at = traced.find("openat("); at != std::string::npos;
         at = traced.find("openat(", at + 1)) {
      ++count;
    }
    return count;
  };
  const auto round = [&](const std::string& inject) {
    std::vector<std::string> strace{"strace", "-f", "-o", trace, "-P", share, "-e", "trace=openat"};
    if (!inject.empty()) strace.insert(strace.end(), {"-e", "inject=" + inject});
    return RunTavikCommandUnder(strace, batch, {"exchange", share});
  };
  if (round("").exitCode != 0) GTEST_SKIP() << "strace cannot trace a process here";
  const int all = openings();
  ASSERT_GE(all, 2);
  for (int k = 1; k <= all; ++k) {
    const CommandRun run = round("openat:signal=SIGTERM:when=" + std::to_string(k));
    EXPECT_EQ(run.exitCode, 255) << "SIGTERM at opening " << k << " of " << all;
  }
  // The last opening comes after every line was written.
  EXPECT_EQ(round("openat:signal=SIGTERM:when=" + std::to_string(all)).out, quiet.out);
}

// A state or host file that is there but cannot be read is a failure
// (status 2) that names it, never the defaults: nothing is written over it
// and nothing that depends on it is done. A directory under the name cannot
// be read by anyone; a file without read permission only by other users
// than root.
TEST_F(TwinWorlds, AFileThatIsThereButCannotBeReadFailsTheCommand) {
  const std::string share = root / "share";
  fs::create_directories(share);
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  ASSERT_EQ(RunTavikCommand(batch, {"exchange", share}).exitCode, 0);
  // Found by its exact name even as a directory, which no listing holds.
  fs::rename(batch + "game/TIME.DAT", batch + "game/time.dat");
  struct Case {
    std::string path;
    std::string name;
    Lines command;
  };
  const Case cases[] = {
      {batch + "tavik.dat", "TAVIK.DAT", {"player"}},
      {batch + "tavikl.dat", "TAVIKL.DAT", {"export"}},
      {batch + "game/time.dat", "TIME.DAT", {"export"}},
      {batch + "taviki.dat", "TAVIKI.DAT", {"import", "tkdata.5"}},
      {batch + "tavikn.dat", "TAVIKN.DAT", {"exchange", share}},
  };
  for (const bool unreadableFile : {false, true}) {
    if (unreadableFile && geteuid() == 0) {
      std::cout << "[ SKIPPED  ] mode 0200: root reads any file\n";
      break;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (unreadableFile ? " without read permission" : " as a directory"));
      const std::string saved = root / "saved";
      testing::WriteFile(batch + "tkdata.5", testing::CrLf({"@DATABEGIN 5", "@DATAEND"}));
      if (!testing::PathExists(c.path)) testing::WriteFile(c.path, "");
      fs::rename(c.path, saved);
      if (unreadableFile) {
        fs::copy_file(saved, c.path);
        fs::permissions(c.path, fs::perms::owner_write);
      } else {
        fs::create_directory(c.path);
      }
      const auto before = Files(batch);
      const CommandRun run = RunTavikCommand(batch, c.command);
      EXPECT_EQ(run.exitCode, 2);
      const std::string reason = unreadableFile ? "Permission denied" : "Is a directory";
      const std::string where = " (" + c.path + ": " + reason + ")";
      EXPECT_NE(run.error.find("Error reading " + c.name + "!" + where + "\n"), std::string::npos)
          << run.error;
      EXPECT_EQ(Files(batch), before);
      fs::remove_all(c.path);
      fs::rename(saved, c.path);
    }
  }
}

// A usage error: the command line, and how its message starts.
struct UsageCase {
  Lines arguments;
  std::string error;
};

// Each case ends with status 2 and its message, says nothing on the standard
// output, shows the usage line after a message of the parser's own, and
// changes no file.
void ExpectUsageErrors(const TwinWorlds& twins, const std::vector<UsageCase>& cases) {
  const auto before = twins.Files(twins.batch);
  for (const UsageCase& c : cases) {
    const CommandRun run = RunTavikCommand(twins.batch, c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.error;
    EXPECT_EQ(run.out, "") << c.error;
    EXPECT_TRUE(run.error.starts_with(c.error)) << run.error;
    if (c.error.starts_with("tavik: ")) {
      EXPECT_NE(run.error.find("\nUsage: tavik [-C DIR] COMMAND [OPTIONS] [ARGS]\n"),
                std::string::npos)
          << c.error;
    }
    EXPECT_EQ(twins.Files(twins.batch), before) << c.error;
  }
}

TEST_F(TwinWorlds, UsageErrorsSayWhatIsWrongAndChangeNothing) {
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  testing::WriteFile(root / "a-file", "");
  ExpectUsageErrors(
      *this,
      {
          {{"frobnicate"}, "tavik: unknown command 'frobnicate'\n"},
          {{"export", "--force"}, "tavik: unknown option '--force'\n"},
          {{"import", "--overwrite", "f"}, "tavik: unknown option '--overwrite' for 'import'\n"},
          {{"--force"}, "tavik: unknown option '--force'\n"},
          {{"exchange"}, "tavik: 'exchange' needs DIR\n"},
          // An empty name would make the working directory the folder.
          {{"exchange", ""}, "tavik: 'exchange' needs DIR, not an empty name\n"},
          {{"exchange", "--keep"}, "tavik: option '--keep' needs a value (DAYS)\n"},
          {{"-C"}, "tavik: option '-C' needs a value (DIR)\n"},
          {{"--version", "extra"}, "tavik: unexpected argument 'extra' after '--version'\n"},
          {{"player", "x"},
           "tavik: 'player' needs a player number, not 'x'. Valid player numbers are 0 to 9.\n"},
          {{"player", "10"},
           "tavik: 'player' needs a player number, not '10'. Valid player numbers are 0 to 9.\n"},
          {{"player", "--renumber", "-1"},
           "tavik: 'player' needs a player number, not '-1'. Valid player numbers are 0 to 9.\n"},
          {{"exchange", "--keep", "-1", root / "share"},
           "tavik: option '--keep' needs a number of days, not '-1'. Valid numbers of days are 0 "
           "to 100000.\n"},
          {{"-C", root / "nowhere"},
           "tavik: cannot change to directory '" + root / "nowhere" +
               "': No such file or directory\n"},
          {{"-C", root / "nowhere", "export"},
           "tavik: cannot change to directory '" + root / "nowhere" +
               "': No such file or directory\n"},
          {{"exchange", root / "nowhere"},
           "The exchange folder " + root / "nowhere" + " cannot be read!\n"},
          {{"exchange", root / "a-file"},
           "The exchange folder " + root / "a-file" + " cannot be read!\n"},
      });
  // Help and version go to the standard output.
  const CommandRun help = RunTavikCommand(batch, {"exchange", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: tavik [-C DIR] exchange [--keep DAYS] [--quiet] DIR\n"));
  EXPECT_EQ(RunTavikCommand(root / "", {"--version"}).out,
            "tavik " + std::string(kShownVersion) + "\n");
  // -C works from anywhere.
  EXPECT_EQ(RunTavikCommand(root / "", {"-C", batch, "player"}).out, "Player number: 1\n");
}

// /proc takes no new file, not even from root; a machine without it (a
// container or a system that does not mount it) has no such folder to offer.
TEST_F(TwinWorlds, AFolderNobodyCanWriteIsAUsageError) {
  if (!fs::exists("/proc/self")) GTEST_SKIP() << "/proc is not mounted on this machine";
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  // The world knows itself from its first round on.
  fs::create_directories(root / "share");
  ASSERT_EQ(RunTavikCommand(batch, {"exchange", root / "share"}).exitCode, 0);
  ExpectUsageErrors(*this,
                    {{{"exchange", "/proc"}, "The exchange folder /proc cannot be written!\n"}});
}

// A message that names a path as typed upper-cases the file's own name,
// never the directories before it.
TEST_F(TwinWorlds, ATypedPathIsNamedWithItsDirectoriesAsTyped) {
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  fs::create_directories(root / "In Box");
  testing::WriteFile(root / "In Box/tkdata.5", CrLf({"@DATABEGIN 5", "@DATAEND"}));
  const CommandRun run = RunTavikCommand(batch, {"import", root / "In Box/tkdata.5"});
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_NE(run.out.find("\nImport complete: " + root / "In Box/" + "TKDATA.5\n"),
            std::string::npos)
      << run.out;
}

// Showing what is set writes nothing: no settings, marks or lock file, in
// a new directory or in a world that has not been started yet.
TEST_F(TwinWorlds, CommandsThatOnlyShowCreateNoFile) {
  const std::string empty = root / "empty/";
  fs::create_directories(empty);
  const struct {
    std::string dir;
    Lines arguments;
    std::string shown;
  } kCases[] = {
      {empty, {"player"}, "Please set your player number.\n"},
      {empty, {"game"}, "Tavik v" + std::string(kShownVersion) + " - Using NONE\n"},
      {empty, {"help"}, "Usage: tavik [-C DIR] COMMAND [OPTIONS] [ARGS]\n"},
      {root / "", {"-C", empty, "player"}, "Please set your player number.\n"},
      {batch, {"player"}, "Player number: 1\n"},
      {batch, {"game"}, "Tavik v" + std::string(kShownVersion) + " - Using " + batch + "game/\n"},
  };
  const auto world = Files(batch);
  for (const auto& c : kCases) {
    const CommandRun run = RunTavikCommand(c.dir, c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(run.out.starts_with(c.shown)) << run.out;
    EXPECT_TRUE(fs::is_empty(empty)) << c.arguments[0];
    EXPECT_EQ(Files(batch), world) << c.arguments[0];
  }
  EXPECT_FALSE(testing::PathExists(root / "tavik.dat"));
}

// Once PLAYER.DAT is converted, its records are laid out by the numbers: a
// number set changes only when --renumber confirms it.
TEST_F(TwinWorlds, ChangingTheNumberOfAConvertedWorldNeedsRenumber) {
  const CommandRun unconverted = RunTavikCommand(batch, {"player", "4"});
  EXPECT_EQ(unconverted.exitCode, 0) << unconverted.error;
  ASSERT_EQ(RunTavikCommand(batch, {"convert"}).exitCode, 0);
  const auto before = Files(batch);
  const CommandRun refused = RunTavikCommand(batch, {"player", "5"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.error,
            "Player number already set!\n\n"
            "Changing your player number will interfere with normal game operation.\n"
            "If you are starting a new game, then proceed.\n");
  EXPECT_EQ(Files(batch), before);
  const struct {
    Lines arguments;
    std::string settings;
  } kChanges[] = {
      {{"player", "4"}, "4\r\n"},  // the same number again
      {{"player", "--renumber", "5"}, "5\r\n"},
  };
  for (const auto& change : kChanges) {
    const CommandRun run = RunTavikCommand(batch, change.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.out, "Player number is now " + change.settings.substr(0, 1) + "\n");
    EXPECT_TRUE(testing::ReadFile(batch + "tavik.dat").starts_with(change.settings));
  }
}

// `tavik -C DIR` alone is the menu started in DIR, byte for byte.
TEST_F(TwinWorlds, TheDirectoryAloneOpensTheMenuThere) {
  const ProgramRun started = RunTavik(menu, "x q");
  const ProgramRun moved = RunTavik(root / "", "x q", {"-C", batch});
  EXPECT_EQ(moved.exitCode, started.exitCode);
  std::string expected = started.output;
  expected.replace(expected.find(menu), menu.size(), batch);
  EXPECT_EQ(moved.output, expected);
  EXPECT_EQ(Files(batch), Files(menu));
  EXPECT_FALSE(testing::PathExists(root / "tavik.dat"));
}

// ---------------------------------------------------------------------------
// Exchange rounds.

// One participant: a world, and what it has been sent, to check at the end.
struct Participant {
  int number;
  std::string name;
  std::string work;
  std::string host;
  int published = 0;
  int imported = 0;
};

class ExchangeRounds : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* names[] = {"Aldric", "Brenna", "Corin"};
    for (int n = 0; n < 3; ++n) {
      Participant p{n, names[n], root / (std::string(names[n]) + "/"), "", 0, 0};
      p.host = p.work + "game/";
      SetUpWorld(p.work, p.host, n, p.name);
      EXPECT_EQ(RunTavikCommand(p.work, {"convert"}).exitCode, 0);
      worlds.push_back(p);
    }
  }

  void Append(const Participant& p, std::string_view file, const std::string& line) const {
    const std::string path = p.host + std::string(file);
    const std::string old = testing::PathExists(path) ? testing::ReadFile(path) : std::string();
    testing::WriteFile(path, old + line + "\r\n");
  }

  // A little play: a news line for everyone, a board entry, a garden line,
  // and mail for the next participant.
  void Play(Participant& p, int turn) {
    const std::string tag = p.name + " " + std::to_string(turn);
    Append(p, "LOGNOW.TXT", "news of " + tag);
    news[day].push_back("news of " + tag);
    Lines board = TextLines(testing::ReadFile(p.host + "BAR.TXT"));
    board.erase(board.begin(), board.begin() + 2);
    board.push_back("bar of " + tag);
    board.push_back("says " + tag);
    testing::WriteFile(p.host + "BAR.TXT", CrLf(board));
    Append(p, "GARDEN.TXT", "flower of " + tag);
    garden.push_back("flower of " + tag);
    const int to = (p.number + 1) % 3;
    Append(p, "MAIL" + std::to_string(to) + ".DAT", "mail from " + tag);
    mail[to].push_back("mail from " + tag);
  }

  // A new game day: the game starts its news afresh.
  void NextDay() {
    ++day;
    for (const Participant& p : worlds) {
      testing::WriteFile(p.host + "TIME.DAT", std::to_string(31 + day) + "\r\n");
      testing::WriteFile(p.host + "LOGNOW.TXT", CrLf({"`%News", "----", "", "Today:"}));
    }
  }

  CommandRun Round(Participant& p) {
    CommandRun run = RunTavikCommand(p.work, {"exchange", FolderOf(p)});
    if (run.out.find("Published: ") != std::string::npos) ++p.published;
    for (std::size_t at = run.out.find("Imported: "); at != std::string::npos;
         at = run.out.find("Imported: ", at + 1)) {
      ++p.imported;
    }
    ++rounds;
    return run;
  }

  // Every world has every news line of the day once, every garden line
  // once, its mail once, and the other participants' latest board entries.
  void ExpectEverythingOnce() {
    for (const Participant& p : worlds) {
      const Lines lognow = TextLines(testing::ReadFile(p.host + "LOGNOW.TXT"));
      for (const std::string& line : news[day]) {
        EXPECT_EQ(std::count(lognow.begin(), lognow.end(), line), 1) << p.name << ": " << line;
      }
      EXPECT_EQ(lognow.size(), news[day].size() + 3) << p.name;  // the header's empty line aside
      const Lines flowers = TextLines(testing::ReadFile(p.host + "GARDEN.TXT"));
      for (const std::string& line : garden) {
        EXPECT_EQ(std::count(flowers.begin(), flowers.end(), line), 1) << p.name << ": " << line;
      }
      EXPECT_EQ(flowers.size(), garden.size() + 2) << p.name;
      const std::string box = p.host + "mail" + std::to_string(p.number) + ".dat";
      const Lines got = testing::PathExists(box) ? TextLines(testing::ReadFile(box)) : Lines{};
      EXPECT_EQ(got, mail[p.number]) << p.name;
    }
  }

  // All rounds in turn, then two turns without play so that the last
  // datafiles reach everyone.
  void Settle() {
    for (int cycle = 0; cycle < 2; ++cycle) {
      for (Participant& p : worlds) {
        const CommandRun run = Round(p);
        EXPECT_TRUE(run.exitCode == 0) << p.name << run.error;
      }
    }
  }

  virtual std::string FolderOf(const Participant& p) const = 0;
  virtual void Sync() {}

  void RunTheGame() {
    for (int d = 0; d < 3; ++d) {
      if (d > 0) NextDay();
      // Several rounds a day, with play between some of them.
      for (int turn = 0; turn < 3; ++turn) {
        for (Participant& p : worlds) {
          if ((turn + p.number) % 3 != 2) Play(p, d * 10 + turn);
          const CommandRun run = Round(p);
          EXPECT_EQ(run.exitCode, 0) << p.name << ": " << run.error;
          Sync();
        }
      }
      Settle();
      Sync();
      Settle();
      ExpectEverythingOnce();
    }
  }

  void Report(const char* how) const {
    std::cout << how << ": " << rounds << " rounds";
    for (const Participant& p : worlds) {
      std::cout << "; " << p.name << " (player " << p.number << ") published " << p.published
                << ", imported " << p.imported;
    }
    std::cout << std::endl;
  }

  testing::TempDir root;
  std::vector<Participant> worlds;
  int day = 0;
  int rounds = 0;
  std::map<int, Lines> news;
  Lines garden;
  std::map<int, Lines> mail;
};

class SharedFolder : public ExchangeRounds {
 protected:
  std::string FolderOf(const Participant& /*p*/) const override { return root / "share"; }
  void SetUp() override {
    ExchangeRounds::SetUp();
    fs::create_directories(root / "share");
  }
};

// Another participant's Tavik may be writing its temporary file in the
// folder during a round: only a day-old one is taken for a leftover. The own
// private copy is always one.
TEST_F(SharedFolder, OnlyADayOldTemporaryFileIsSwept) {
  const std::string old = root / "share/.tavik-OLD123";
  const std::string fresh = root / "share/.tavik-NEW456";
  testing::WriteFile(old, "cut short");
  testing::WriteFile(fresh, "being written");
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));
  // The private copy that a round ended by a signal leaves.
  const std::string copy = worlds[0].work + "tavikx.dat";
  testing::WriteFile(copy, "copied when the round was ended");
  const CommandRun run = Round(worlds[0]);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(copy));
}

// The name a round's output says it published under.
std::string PublishedIn(const CommandRun& run) {
  const std::size_t at = run.out.find("Published: ");
  if (at == std::string::npos) return {};
  return run.out.substr(at + 11, run.out.find('\n', at) - at - 11);
}

// Only the names participants publish under are taken up: conflict copies,
// a file manager's and a backup's copies are passed over without a line.
TEST_F(SharedFolder, TakesUpOnlyThePublishedNames) {
  Participant& aldric = worlds[0];
  Participant& brenna = worlds[1];
  Play(brenna, 1);
  const std::string name = PublishedIn(Round(brenna));
  ASSERT_EQ(name, "TKDATA.100");
  const std::string datafile = testing::ReadFile(root / "share/TKDATA.100");
  fs::remove(root / "share/TKDATA.100");
  for (const char* other : {"TKDATA.100 (1)", "TKDATA.100.sync-conflict-20260703-120000-ABCDEFG",
                            "TKDATA.100.bak", "TKDATA.bak", "TKDATA.1", "TKDATA.OUT"}) {
    testing::WriteFile(root / "share/" + other, datafile);
  }
  const CommandRun round = Round(aldric);
  EXPECT_EQ(round.exitCode, 0) << round.error;
  EXPECT_EQ(round.error, "");
  EXPECT_EQ(round.out.find("TKDATA.1"), std::string::npos) << round.out;
  EXPECT_EQ(aldric.imported, 0);
}

// A shared datafile that cannot be copied is named and passed over, and the
// round goes on with the next one; once the copy can be made, both come in.
TEST_F(SharedFolder, ADatafileThatCannotBeCopiedIsPassedOver) {
  Participant& aldric = worlds[0];
  Participant& brenna = worlds[1];
  Lines names;
  for (int turn = 0; turn < 2; ++turn) {
    Play(brenna, turn);
    names.push_back(PublishedIn(Round(brenna)));
  }
  ASSERT_EQ(names, (Lines{"TKDATA.100", "TKDATA.101"}));
  // Where the private copy goes, a directory that no copy can replace.
  fs::create_directories(aldric.work + "tavikx.dat");
  const CommandRun blocked = Round(aldric);
  EXPECT_EQ(blocked.exitCode, 2);
  for (const std::string& name : names) {
    EXPECT_NE(blocked.error.find("Error writing TAVIKX.DAT! (" + aldric.work +
                                 "tavikx.dat: Is a directory)\nLeft in the folder for the next "
                                 "round: " +
                                 name + "\n"),
              std::string::npos)
        << blocked.error;
  }
  EXPECT_EQ(aldric.imported, 0);
  fs::remove(aldric.work + "tavikx.dat");
  const CommandRun unblocked = Round(aldric);
  EXPECT_EQ(unblocked.exitCode, 0) << unblocked.error;
  EXPECT_EQ(aldric.imported, 2);
}

TEST_F(SharedFolder, ThreeWorldsGetEveryLineOnceOverSeveralDays) {
  RunTheGame();

  // A battle report in the mail: the award arrives once, however many rounds.
  Participant& corin = worlds[2];
  Append(corin, "MAIL0.DAT", "`4Corin `2has attacked you!");
  Append(corin, "MAIL0.DAT", "`2You have killed `4Corin `2in self defense!");
  Append(corin, "MAIL0.DAT", "`.  `2You receive`0 120`2 experience!");
  mail[0].push_back("`4Corin `2has attacked you!");
  mail[0].push_back("`2You have killed `4Corin `2in self defense!");
  mail[0].push_back("`.  `2You receive`0 120`2 experience!");
  Settle();
  ExpectEverythingOnce();
  const std::string players = testing::ReadFile(worlds[0].host + "PLAYER.DAT");
  EXPECT_EQ(testing::RecordAt(players, 0).GetNumber(158, FieldType::kInt32), 620);
  // The award changed Aldric's statistics, which the next rounds carry.
  Settle();

  // Nothing new: nothing published, nothing imported, the folder as it was.
  std::set<std::string> before;
  for (const auto& entry : fs::directory_iterator(root / "share")) {
    before.insert(entry.path().filename().string());
  }
  for (Participant& p : worlds) {
    const CommandRun idle = Round(p);
    EXPECT_EQ(idle.exitCode, 0);
    // One line, for a timer's log.
    EXPECT_EQ(idle.out, "Nothing new to publish.\n");
    EXPECT_EQ(idle.error, "");
  }
  std::set<std::string> after;
  for (const auto& entry : fs::directory_iterator(root / "share")) {
    after.insert(entry.path().filename().string());
  }
  EXPECT_EQ(after, before);

  // A datafile cut in the middle is refused and left, then imported whole.
  Participant& aldric = worlds[0];
  Participant& brenna = worlds[1];
  Play(aldric, 99);
  ASSERT_EQ(Round(aldric).exitCode, 0);
  std::string published;
  for (const auto& entry : fs::directory_iterator(root / "share")) {
    if (!before.contains(entry.path().filename().string())) published = entry.path().string();
  }
  ASSERT_FALSE(published.empty());
  const std::string whole = testing::ReadFile(published);
  testing::WriteFile(published, whole.substr(0, whole.size() / 2));
  const CommandRun cut = Round(brenna);
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.error.find("This file cannot be processed.\n"), std::string::npos);
  EXPECT_NE(cut.error.find("Left in the folder for the next round: "), std::string::npos);
  EXPECT_TRUE(testing::PathExists(published));
  testing::WriteFile(published, whole);
  const CommandRun arrived = Round(brenna);
  EXPECT_EQ(arrived.exitCode, 0) << arrived.error;
  EXPECT_NE(arrived.out.find("Imported: "), std::string::npos);
  EXPECT_TRUE(testing::PathExists(published));  // stays for the others
  Settle();
  ExpectEverythingOnce();
  Report("one shared folder");
}

// The group's slips, each named by the round as it happens, and none of them
// doubling or losing a line.
class GroupSlips : public SharedFolder {
 protected:
  // A world that joins the folder with the number `number`.
  Participant Join(int number, const std::string& name) {
    Participant p{number, name, root / (name + "/"), "", 0, 0};
    p.host = p.work + "game/";
    SetUpWorld(p.work, p.host, number, name);
    EXPECT_EQ(RunTavikCommand(p.work, {"convert"}).exitCode, 0);
    return p;
  }
  int CountIn(const Participant& p, std::string_view file, const std::string& line) const {
    const std::string path = p.host + std::string(file);
    if (!testing::PathExists(path)) return 0;
    const Lines lines = TextLines(testing::ReadFile(path));
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

// Two worlds with one number: neither takes the other's datafiles for its
// own, the others keep the first of them as that player, and every round
// names the slip with what to do.
TEST_F(GroupSlips, TwoWorldsWithOneNumberAreNamedAndNeverMixed) {
  Participant& aldric = worlds[0];
  Participant& brenna = worlds[1];
  Play(brenna, 1);
  ASSERT_EQ(Round(brenna).exitCode, 0);
  ASSERT_EQ(Round(aldric).exitCode, 0);  // Brenna is player 1 here now
  Participant dara = Join(1, "Dara");
  Append(dara, "LOGNOW.TXT", "news of Dara");
  const CommandRun daras = Round(dara);
  EXPECT_EQ(daras.exitCode, 1);
  EXPECT_NE(daras.error.find("has your player number 1 but comes from another world"),
            std::string::npos)
      << daras.error;
  for (int round = 0; round < 2; ++round) {
    const CommandRun theirs = Round(aldric);
    EXPECT_EQ(theirs.exitCode, 1) << "named every round";
    EXPECT_NE(theirs.error.find("but player 1 here is world"), std::string::npos) << theirs.error;
    EXPECT_NE(theirs.error.find("tavik forget 1"), std::string::npos);
    const CommandRun own = Round(brenna);
    EXPECT_EQ(own.exitCode, 1);
    EXPECT_NE(own.error.find("has your player number 1"), std::string::npos) << own.error;
  }
  EXPECT_EQ(CountIn(aldric, "LOGNOW.TXT", "news of Dara"), 0);
  EXPECT_EQ(CountIn(brenna, "LOGNOW.TXT", "news of Dara"), 0);
  // Aldric's mail for player 1 is Brenna's: his datafile says which world he
  // takes for player 1, and Dara's world leaves it out.
  Play(aldric, 5);
  ASSERT_EQ(Round(aldric).exitCode, 1);
  Round(brenna);
  Round(dara);
  EXPECT_EQ(CountIn(brenna, "mail1.dat", "mail from Aldric 5"), 1);
  EXPECT_EQ(CountIn(dara, "mail1.dat", "mail from Aldric 5"), 0);
  EXPECT_EQ(CountIn(dara, "LOGNOW.TXT", "news of Aldric 5"), 1) << "the rest is for everyone";
  EXPECT_EQ(CountIn(aldric, "LOGNOW.TXT", "news of Brenna 1"), 1);
  // Brenna's record stays Brenna's.
  const std::string players = testing::ReadFile(aldric.host + "PLAYER.DAT");
  EXPECT_EQ(testing::RecordAt(players, 1).GetText(0, 20), "Brenna");
}

// A participant on a new machine: a new world with the old number, which
// `tavik forget` lets in.
TEST_F(GroupSlips, AParticipantWhoMovedIsLetInByForget) {
  Participant& aldric = worlds[0];
  Participant& brenna = worlds[1];
  Play(brenna, 1);
  ASSERT_EQ(Round(brenna).exitCode, 0);
  ASSERT_EQ(Round(aldric).exitCode, 0);
  fs::remove(brenna.host + "tavikw.dat");  // the new machine's world
  Append(brenna, "LOGNOW.TXT", "news from the new machine");
  // Her new world takes her old datafiles for another world's, until she
  // says they are her own earlier ones.
  const CommandRun moved = Round(brenna);
  EXPECT_EQ(moved.exitCode, 1);
  EXPECT_NE(moved.error.find("has your player number 1 but comes from another world"),
            std::string::npos);
  ASSERT_EQ(RunTavikCommand(brenna.work, {"forget", "1"}).exitCode, 0);
  ASSERT_EQ(Round(brenna).exitCode, 0);
  EXPECT_EQ(Round(aldric).exitCode, 1);
  EXPECT_EQ(CountIn(aldric, "LOGNOW.TXT", "news from the new machine"), 0);
  const CommandRun forgot = RunTavikCommand(aldric.work, {"forget", "1"});
  EXPECT_EQ(forgot.exitCode, 0) << forgot.error;
  const CommandRun after = Round(aldric);
  EXPECT_EQ(after.exitCode, 0) << after.error;
  EXPECT_EQ(CountIn(aldric, "LOGNOW.TXT", "news from the new machine"), 1);
  EXPECT_EQ(CountIn(brenna, "LOGNOW.TXT", "news of Brenna 1"), 1);
}

// A world renumbered with --renumber never imports its own earlier
// datafiles, which it knows by its identity.
TEST_F(GroupSlips, ARenumberedWorldNeverTakesItsOwnEarlierDatafiles) {
  Participant& brenna = worlds[1];
  Play(brenna, 1);
  ASSERT_EQ(PublishedIn(Round(brenna)), "TKDATA.100");
  ASSERT_EQ(RunTavikCommand(brenna.work, {"player", "--renumber", "5"}).exitCode, 0);
  const CommandRun run = Round(brenna);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(run.out.find("Imported"), std::string::npos) << run.out;
  EXPECT_EQ(CountIn(brenna, "LOGNOW.TXT", "news of Brenna 1"), 1);
}

// A datafile of the folder imported by hand stays in the folder for the
// others, and the round then passes it over.
TEST_F(GroupSlips, AHandImportFromTheFolderLeavesTheSharedFile) {
  Participant& aldric = worlds[0];
  Participant& brenna = worlds[1];
  Play(brenna, 1);
  ASSERT_EQ(Round(brenna).exitCode, 0);
  const std::string shared = root / "share/TKDATA.100";
  const CommandRun hand = RunTavikCommand(aldric.work, {"import", shared});
  EXPECT_EQ(hand.exitCode, 0) << hand.error;
  EXPECT_NE(hand.out.find("Leaving the datafile for the exchange folder...Done"), std::string::npos)
      << hand.out;
  EXPECT_TRUE(testing::PathExists(shared));
  const CommandRun run = Round(aldric);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(run.out.find("Imported"), std::string::npos) << run.out;
  EXPECT_EQ(CountIn(aldric, "LOGNOW.TXT", "news of Brenna 1"), 1);
}

// A damaged datafile is named in the round that first meets it, then
// passed over quietly while it stays as it was, and tried again once it
// changes.
TEST_F(GroupSlips, ARefusedDatafileIsNamedOnce) {
  Participant& aldric = worlds[0];
  Participant& brenna = worlds[1];
  Play(brenna, 1);
  ASSERT_EQ(Round(brenna).exitCode, 0);
  const std::string shared = root / "share/TKDATA.100";
  const std::string whole = testing::ReadFile(shared);
  testing::WriteFile(shared, whole.substr(0, whole.size() / 2));
  const CommandRun first = Round(aldric);
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_NE(first.error.find("This file cannot be processed."), std::string::npos);
  for (int hour = 0; hour < 3; ++hour) {
    const CommandRun later = RunTavikCommand(aldric.work, {"exchange", "--quiet", root / "share"});
    EXPECT_EQ(later.exitCode, 0) << later.error;
    EXPECT_EQ(later.out, "");
    EXPECT_EQ(later.error, "");
  }
  testing::WriteFile(shared, whole);
  const CommandRun mended = Round(aldric);
  EXPECT_EQ(mended.exitCode, 0) << mended.error;
  EXPECT_NE(mended.out.find("Imported: TKDATA.100 (player 1, Brenna)"), std::string::npos)
      << mended.out;
}

// --keep with a participant away: an own datafile goes only once every
// world that publishes here has seen it.
TEST_F(GroupSlips, OwnDatafilesStayUntilEveryWorldHasSeenThem) {
  Participant& aldric = worlds[0];
  Participant& corin = worlds[2];
  ASSERT_EQ(Round(corin).exitCode, 0);  // Corin publishes once, then is away
  // Each round with its own datafiles a day older than --keep asks.
  const auto prune = [&] {
    std::set<std::string> own;
    for (const auto& entry : fs::directory_iterator(root / "share")) {
      if (entry.path().filename().string().starts_with("TKDATA.0")) own.insert(entry.path());
    }
    int older = 0;
    for (const std::string& path : own) {
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48) +
                                    std::chrono::minutes(++older));
    }
    return RunTavikCommand(aldric.work, {"exchange", "--keep", "1", root / "share"});
  };
  for (int turn = 0; turn < 3; ++turn) {
    Play(aldric, turn);
    const CommandRun run = prune();
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.out.find("Deleted from the folder"), std::string::npos) << run.out;
  }
  // Corin is back: takes them all (his round publishes first), and says so
  // in his next datafile.
  ASSERT_EQ(Round(corin).exitCode, 0);
  EXPECT_EQ(prune().out.find("Deleted from the folder"), std::string::npos);
  Play(corin, 1);
  ASSERT_EQ(Round(corin).exitCode, 0);
  const CommandRun run = prune();
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_NE(run.out.find("Deleted from the folder: TKDATA.000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Deleted from the folder: TKDATA.001"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Deleted from the folder: TKDATA.002"), std::string::npos)
      << "never the newest: " << run.out;
}

// An export by hand (for a participant who takes TKDATA.OUT by hand) and
// then a round: what TKDATA.OUT holds reaches the folder once, and of its
// news only the lines no round sent or received, so nobody gets their own
// news back.
TEST_F(GroupSlips, AnExportByHandStillReachesTheFolderOnce) {
  Participant& aldric = worlds[0];
  Participant& brenna = worlds[1];
  Play(aldric, 1);
  ASSERT_EQ(Round(aldric).exitCode, 0);
  ASSERT_EQ(Round(brenna).exitCode, 0);  // Aldric's news is in Brenna's file now
  Play(brenna, 2);
  const CommandRun byHand = RunTavikCommand(brenna.work, {"export"});
  ASSERT_EQ(byHand.exitCode, 0) << byHand.error;
  const std::string tkdata = testing::ReadFile(brenna.work + "tkdata.out");
  EXPECT_NE(tkdata.find("news of Aldric 1"), std::string::npos) << "E sends the whole day's news";
  const CommandRun carried = Round(brenna);
  EXPECT_EQ(carried.exitCode, 0) << carried.error;
  EXPECT_NE(carried.out.find("Published: TKDATA.101 (your TKDATA.OUT)\n"), std::string::npos)
      << carried.out;
  EXPECT_NE(carried.out.find("Nothing new to publish.\n"), std::string::npos) << carried.out;
  EXPECT_TRUE(testing::PathExists(brenna.work + "tkdata.out")) << "it stays for its reader";
  const CommandRun again = Round(brenna);
  EXPECT_EQ(again.out, "Nothing new to publish.\n") << "carried once";
  ASSERT_EQ(Round(aldric).exitCode, 0);
  EXPECT_EQ(CountIn(aldric, "LOGNOW.TXT", "news of Aldric 1"), 1) << "no echo";
  EXPECT_EQ(CountIn(aldric, "LOGNOW.TXT", "news of Brenna 2"), 1);
  EXPECT_EQ(CountIn(aldric, "GARDEN.TXT", "flower of Brenna 2"), 1);
  EXPECT_EQ(CountIn(aldric, "BAR.TXT", "bar of Brenna 2"), 1);
  Participant& corin = worlds[2];
  ASSERT_EQ(Round(corin).exitCode, 0);
  EXPECT_EQ(CountIn(corin, "mail2.dat", "mail from Brenna 2"), 1) << "the mail went out with E";
}

// A folder per world, which rsync keeps in step between rounds.
class RsyncedFolders : public ExchangeRounds {
 protected:
  std::string FolderOf(const Participant& p) const override { return root / ("share-" + p.name); }
  void SetUp() override {
    if (!ProgramOnPath("rsync")) GTEST_SKIP() << "rsync is not installed on this machine";
    ExchangeRounds::SetUp();
    for (const Participant& p : worlds) fs::create_directories(FolderOf(p));
  }
  // Each folder's new files to every other folder, as a sync tool does;
  // the files rsync is still writing lie beside them under its temporary
  // names meanwhile, which a round must pass over.
  void Sync() override {
    for (const Participant& from : worlds) {
      for (const Participant& to : worlds) {
        if (from.number == to.number) continue;
        const std::string command =
            "rsync -a --ignore-existing '" + FolderOf(from) + "/' '" + FolderOf(to) + "/'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
      }
    }
    // What a transfer in progress leaves: half a datafile under rsync's name.
    for (const Participant& p : worlds) {
      testing::WriteFile(FolderOf(p) + "/.TKDATA." + std::to_string(p.number) + "ZZ.a1B2c3",
                         "     Tavik Datafile\r\n@DATABEGIN 9\r\n@STA");
    }
  }
};

TEST_F(RsyncedFolders, ThreeWorldsGetEveryLineOnce) {
  RunTheGame();
  Report("folders kept in step by rsync");
}

}  // namespace
}  // namespace tavik::e2e
