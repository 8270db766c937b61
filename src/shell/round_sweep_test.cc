// An exchange round stopped at every file operation, by a failure, a kill
// or a power cut, and then run once more: every line arrives exactly once,
// the battle award counts once, and nothing of the round's own is left in
// the shared folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "fault_injecting_file_system.h"
#include "hostdata/exchanged_fields.h"
#include "journal/journal.h"
#include "memory_file_system.h"
#include "scripted_console.h"
#include "shell/batch_commands.h"
#include "shell/menu.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "world.h"

namespace tavik {
namespace {

using testing::BoardOf;
using testing::Concat;
using testing::CrLf;
using testing::Differences;
using testing::MemoryFileSystem;
using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

constexpr std::int32_t kOwnExperience = 1000;

Lines FolderDatafile(int sender, const std::string& name, const std::string& world,
                     const Lines& body) {
  Lines header{"     Tavik Datafile", "(*-  Name: " + name, "(*-  Time: 01:07pm",
               "(*-  Date: 07/03/2026"};
  if (!world.empty()) header.push_back("(*-  World: " + world);
  header.push_back("@DATABEGIN " + std::to_string(sender));
  return Concat(Concat(header, testing::SampleStats("P" + std::to_string(sender))), body);
}

// Player 2's world, with news, a garden line and mail of its own to publish,
// and a folder that holds a datafile of player 5 (from before worlds named
// themselves, with a battle report for player 2) and one of player 1's world.
void LayOutRound(FileSystem& base, MemoryFileSystem& files) {
  (void)base;
  files.WriteFile("tavik.dat", CrLf({"2", "host/"}));
  files.WriteFile("tavikl.dat", CrLf({"b1", "b2", "d13", "d14", "", "rose", "q", "z"}));
  files.WriteFile("host/keza.dat", "");
  files.WriteFile("host/TIME.DAT", CrLf({"12"}));
  files.WriteFile("host/tavikw.dat", "world 00000000000000aa\r\nowner /nowhere\r\n");
  std::string records;
  for (int k = 0; k < 10; ++k) {
    records += testing::RecordBytes(testing::MakeCharacter(k == 2 ? "Own" : "P" + std::to_string(k),
                                                           k == 2 ? kOwnExperience : 100));
  }
  files.WriteFile("host/PLAYER.DAT", records);
  files.WriteFile("host/BAR.TXT", CrLf(BoardOf("b")));
  files.WriteFile("host/DARKBAR.TXT", CrLf(BoardOf("d")));
  files.WriteFile("host/LOGNOW.TXT", CrLf({"1", "2", "3", "4", "own news"}));
  files.WriteFile("host/GARDEN.TXT", CrLf({"rose", "own flower"}));
  files.WriteFile("host/DIRT.TXT", CrLf({"x", "y", "z"}));
  files.WriteFile("host/MAIL1.DAT", CrLf({"own mail for one"}));
  files.WriteFile(
      "share/TKDATA.500",
      CrLf(FolderDatafile(
          5, "TKDATA.500", "",
          {"@MAILBEGIN 2", std::string(testing::kSampleAttack), std::string(testing::kSampleKill),
           std::string(testing::kSampleAward), "@MAILEND", "@LOGSTART", "news from five", "@LOGEND",
           "@FLOWERSTART", "tulip", "@FLOWEREND", "@DATAEND"})));
  files.WriteFile("share/TKDATA.100",
                  CrLf(FolderDatafile(1, "TKDATA.100", "00000000000000bb",
                                      {"@MAILBEGIN 2", "mail from one", "@MAILEND", "@LOGSTART",
                                       "news from one", "@LOGEND", "@DATAEND"})));
}

int Count(const std::string& text, const std::string& line) {
  int count = 0;
  const std::string wanted = line + "\r\n";
  for (std::size_t at = text.find(wanted); at != std::string::npos;
       at = text.find(wanted, at + 1)) {
    if (at == 0 || text[at - 1] == '\n') ++count;
  }
  return count;
}

std::string At(const Files& files, const std::string& path) {
  const auto found = files.find(path);
  return found == files.end() ? std::string() : found->second;
}

// Every line exactly once where it belongs, the award once, and nothing of
// the round's own left in the folder: what any stopped round and the one
// after it must leave.
void ExpectEveryLineOnce(const Files& world, const std::string& what) {
  SCOPED_TRACE(what);
  const std::string news = At(world, "host/LOGNOW.TXT");
  EXPECT_EQ(Count(news, "news from five"), 1);
  EXPECT_EQ(Count(news, "news from one"), 1);
  EXPECT_EQ(Count(news, "own news"), 1);
  const std::string garden = At(world, "host/GARDEN.TXT");
  EXPECT_EQ(Count(garden, "tulip"), 1);
  const std::string mailbox = At(world, "host/mail2.dat");
  EXPECT_EQ(Count(mailbox, "mail from one"), 1);
  EXPECT_EQ(Count(mailbox, std::string(testing::kSampleAward)), 1);
  EXPECT_EQ(testing::RecordAt(At(world, "host/PLAYER.DAT"), 2)
                .GetNumber(kExperienceOffset, FieldType::kInt32),
            kOwnExperience + 150);
  // The own lines went out once, and the mail they carried is gone.
  int ownNews = 0;
  int ownFlower = 0;
  int ownMail = 0;
  for (const auto& [path, content] : world) {
    EXPECT_EQ(path.find("share/.tavik-"), std::string::npos) << path;
    if (!path.starts_with("share/TKDATA.2")) continue;
    ownNews += Count(content, "own news");
    ownFlower += Count(content, "own flower");
    ownMail += Count(content, "own mail for one");
  }
  EXPECT_EQ(ownNews, 1);
  EXPECT_EQ(ownFlower, 1);
  EXPECT_EQ(ownMail, 1);
  EXPECT_FALSE(world.contains("host/MAIL1.DAT"));
  const std::string journal = At(world, "tavikj.dat");
  EXPECT_TRUE(journal.empty()) << journal;
}

class RoundSweepTest : public ::testing::Test {
 protected:
  // One round of a new run of the program, as a timer starts it.
  std::string Round(FileSystem& files) {
    testing::ScriptedConsole console(std::string(64, ' '));
    Session session(console, files, clock);
    const std::string_view arguments[] = {"exchange", "share"};
    (void)RunBatch(arguments, session);
    return console.Transcript();
  }

  // Lays out a fresh world, stops its round at its n-th file operation and
  // ends the run there as a power cut or a kill does; false when the round
  // ran to its end first.
  bool StoppedRound(MemoryFileSystem& files, std::uint64_t n, bool powerCut) {
    LayOutRound(files, files);
    files.StopAt(n);
    Round(files);
    if (!files.Stopped()) return false;
    if (powerCut) {
      files.Crash();
    } else {
      files.StopAt(0);
    }
    return true;
  }

  // A start of the menu, which recovers what a run left; its line waits for
  // a key, then the user quits. What it wrote.
  std::string StartAndQuit(FileSystem& files) {
    testing::ScriptedConsole console(" q");
    Session session(console, files, clock);
    StartUp(session);
    RunMenu(session);
    return console.Transcript();
  }

  testing::FixedClock clock;
};

TEST_F(RoundSweepTest, EveryFailedOperationAndTheNextRound) {
  for (const auto mode :
       {FaultInjectingFileSystem::Mode::kOnce, FaultInjectingFileSystem::Mode::kFromThenOn}) {
    int points = 0;
    for (std::uint64_t n = 1;; ++n) {
      MemoryFileSystem base;
      FaultInjectingFileSystem files(base);
      LayOutRound(base, base);
      files.FailAt(n, mode);
      Round(files);
      if (!files.Injected()) break;
      ++points;
      const std::string failed = files.FirstInjected();
      files.FailAt(0, mode);
      Round(files);
      ExpectEveryLineOnce(base.Snapshot(), "failed at " + std::to_string(n) + ": " + failed);
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(points, 50);
    std::printf("round sweep: %d operations failed %s, each followed by a round\n", points,
                mode == FaultInjectingFileSystem::Mode::kOnce ? "once" : "from then on");
  }
}

// A state or host file that is there but cannot be read makes the round
// stop without guessing; once it reads again, the next round brings
// everything once.
TEST_F(RoundSweepTest, AnUnreadableFileAndTheNextRound) {
  for (const char* name :
       {"taviki.dat", "tavikn.dat", "tavikr.dat", "tavikw.dat", "tavikl.dat", "TIME.DAT",
        "LOGNOW.TXT", "GARDEN.TXT", "BAR.TXT", "DIRT.TXT", "PLAYER.DAT", "TKDATA.501"}) {
    for (const char* what : {"open", "read"}) {
      MemoryFileSystem base;
      FaultInjectingFileSystem files(base);
      LayOutRound(base, base);
      // The bookkeeping files exist, so that they can fail to be read.
      Round(base);
      base.WriteFile(
          "share/TKDATA.501",
          CrLf(FolderDatafile(5, "TKDATA.501", "",
                              {"@LOGSTART", "later news from five", "@LOGEND", "@DATAEND"})));
      files.FailEvery(what, name);
      const std::string screen = Round(files);
      EXPECT_TRUE(files.Injected()) << what << " " << name << " was never tried";
      EXPECT_NE(screen.find("Error"), std::string::npos) << what << " " << name << ":\n" << screen;
      files.FailEvery("", "");
      Round(files);
      const Files world = base.Snapshot();
      ExpectEveryLineOnce(world, std::string(what) + " " + name);
      EXPECT_EQ(Count(At(world, "host/LOGNOW.TXT"), "later news from five"), 1)
          << what << " " << name;
    }
  }
}

// Killed or cut off at every change a round makes, then run again: the
// world ends as one uninterrupted round leaves it.
TEST_F(RoundSweepTest, StoppedAnywhereAndRunAgain) {
  Files complete;
  {
    MemoryFileSystem files;
    LayOutRound(files, files);
    Round(files);
    complete = files.Snapshot();
    ExpectEveryLineOnce(complete, "uninterrupted");
  }
  for (const bool powerCut : {true, false}) {
    int points = 0;
    for (std::uint64_t n = 1;; ++n) {
      MemoryFileSystem files;
      if (!StoppedRound(files, n, powerCut)) break;
      ++points;
      Round(files);
      const std::string what = (powerCut ? "cut at " : "killed at ") + std::to_string(n);
      ExpectEveryLineOnce(files.Snapshot(), what);
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(points, 20);
    std::printf("round sweep: %s at %d points of a round, then a round\n",
                powerCut ? "power cut" : "killed", points);
  }
}

// The world as a round leaves it, less the lock files, which any command
// may create, the world's claim, which the first command that enters it
// writes, and the private copy of a round stopped before its change began,
// which holds nothing of the world and goes with the next round.
Files WorldOf(const MemoryFileSystem& files) {
  Files world = files.Snapshot();
  for (const char* kept : {"tavik.lck", "host/tavik.lck", "host/tavikw.dat"}) world.erase(kept);
  if (!world.contains("tavikj.dat")) world.erase("tavikx.dat");
  // A run killed between making its datafile's temporary file in the
  // folder and writing the journal that names it leaves that file to the
  // sweep of a later round, which removes such files once they are a day
  // old (another world's Tavik may be writing its own meanwhile).
  std::erase_if(world, [](const auto& entry) { return entry.first.starts_with("share/.tavik-"); });
  return world;
}

// A round is one change: killed or cut off at any operation, the next start
// finds the world as it was before the round or as the whole round leaves
// it, never between; and the round after it brings every line once.
TEST_F(RoundSweepTest, StoppedAnywhereIsUntouchedOrCompleteAfterRecovery) {
  Files untouched;
  Files complete;
  {
    MemoryFileSystem files;
    LayOutRound(files, files);
    untouched = WorldOf(files);
    Round(files);
    complete = WorldOf(files);
  }
  for (const bool powerCut : {true, false}) {
    int points = 0;
    int wasUntouched = 0;
    int wasComplete = 0;
    for (std::uint64_t n = 1;; ++n) {
      MemoryFileSystem files;
      if (!StoppedRound(files, n, powerCut)) break;
      ++points;
      const std::string recovery = StartAndQuit(files);
      EXPECT_EQ(recovery.find("Error"), std::string::npos) << n << recovery;
      const std::string what = (powerCut ? "cut at " : "killed at ") + std::to_string(n);
      const Files recovered = WorldOf(files);
      if (recovered == untouched) {
        ++wasUntouched;
      } else if (recovered == complete) {
        ++wasComplete;
      } else {
        ADD_FAILURE() << what << ": neither untouched nor complete after recovery:\n"
                      << Differences(untouched, recovered) << "against the complete world:\n"
                      << Differences(complete, recovered);
        return;
      }
      Round(files);
      ExpectEveryLineOnce(files.Snapshot(), what);
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(points, 20);
    std::printf(
        "round crash simulation: %s at %d points; after recovery %d untouched, %d "
        "complete\n",
        powerCut ? "power cut" : "killed", points, wasUntouched, wasComplete);
  }
}

// A datafile a round took in, or found imported before, is not read again
// while it stays as the folder listed it (name, size and time); once it
// changes, it is read again, and the ledger still knows its lines.
TEST_F(RoundSweepTest, ADatafileKnownFromAnEarlierRoundIsNotReadAgain) {
  MemoryFileSystem files;
  LayOutRound(files, files);
  Round(files);
  const std::string state = At(files.Snapshot(), "tavikr.dat");
  EXPECT_NE(state.find("known TKDATA.100 "), std::string::npos) << state;
  EXPECT_NE(state.find("known TKDATA.500 "), std::string::npos) << state;
  // The same size, other bytes: a file read again would come in as new.
  std::string five = *files.ReadFile("share/TKDATA.500");
  five.replace(five.find("tulip"), 5, "tulIp");
  files.WriteFile("share/TKDATA.500", five);
  Round(files);
  EXPECT_EQ(Count(At(files.Snapshot(), "host/GARDEN.TXT"), "tulIp"), 0);
  // Grown past its end: read again, and passed over as imported before.
  files.WriteFile("share/TKDATA.100", *files.ReadFile("share/TKDATA.100") + "after the end\r\n");
  const std::string screen = Round(files);
  EXPECT_EQ(screen.find("TKDATA.100"), std::string::npos) << screen;
  const Files world = files.Snapshot();
  EXPECT_EQ(Count(At(world, "host/LOGNOW.TXT"), "news from one"), 1);
  EXPECT_NE(
      At(world, "tavikr.dat")
          .find("known TKDATA.100 " + std::to_string(files.ReadFile("share/TKDATA.100")->size())),
      std::string::npos);
}

// The news an import brings are counted as the reader counts lines: a lone
// LF inside a line is part of it. A count that took it for a line end would
// note the own news line before them as imported, and no round would send it.
TEST_F(RoundSweepTest, TheNewsAnImportBringsAreCountedAsLines) {
  MemoryFileSystem files;
  LayOutRound(files, files);
  files.WriteFile("tavikn.dat", "day 12\r\nsent 0\r\n");
  files.WriteFile("tkdata.5", CrLf(FolderDatafile(
                                  5, "TKDATA.5", "",
                                  {"@LOGSTART", "alpha\nbeta", "gamma", "@LOGEND", "@DATAEND"})));
  testing::ScriptedConsole console(std::string(8, ' '));
  Session session(console, files, clock);
  const std::string_view arguments[] = {"import", "tkdata.5"};
  EXPECT_EQ(RunBatch(arguments, session), 0) << console.Transcript();
  EXPECT_EQ(*files.ReadFile("tavikn.dat"), "day 12\r\nsent 0\r\ngot 1 3\r\n");
}

// A round's journal damaged where no run can read it: `tavik abandon` puts
// back what is sure and notes the round's datafiles in the ledger, so that
// the next round brings none of their lines twice.
TEST_F(RoundSweepTest, AnAbandonedRoundDoublesNothing) {
  for (std::uint64_t n = 1;; ++n) {
    MemoryFileSystem files;
    LayOutRound(files, files);
    files.StopAt(n);
    Round(files);
    ASSERT_TRUE(files.Stopped()) << "the round never committed";
    files.StopAt(0);
    const auto journal = files.ReadFile("tavikj.dat");
    if (!journal || !DecodeJournal(*journal).journal.committed) continue;
    // The first part's check no longer fits it: what the lines before it
    // name is all a run can read.
    std::string damaged = *journal;
    const auto check = damaged.find("\ncheck ");
    ASSERT_NE(check, std::string::npos);
    damaged[check + 8] = damaged[check + 8] == '0' ? '1' : '0';
    files.WriteFile("tavikj.dat", damaged);
    testing::ScriptedConsole console(std::string(8, ' '));
    Session session(console, files, clock);
    const std::string_view arguments[] = {"abandon"};
    EXPECT_EQ(RunBatch(arguments, session), 0) << console.Transcript();
    const std::string ledger = *files.ReadFile("taviki.dat");
    for (const char* sender : {"1 ", "5 "}) {
      EXPECT_TRUE(ledger.starts_with(sender) ||
                  ledger.find(std::string("\n") + sender) != std::string::npos)
          << sender << "in " << ledger;
    }
    Round(files);
    const Files world = files.Snapshot();
    for (const char* line : {"news from five", "news from one", "tulip"}) {
      EXPECT_LE(Count(At(world, "host/LOGNOW.TXT") + At(world, "host/GARDEN.TXT"), line), 1)
          << line;
    }
    EXPECT_LE(Count(At(world, "host/mail2.dat"), "mail from one"), 1);
    EXPECT_EQ(testing::RecordAt(At(world, "host/PLAYER.DAT"), 2)
                      .GetNumber(kExperienceOffset, FieldType::kInt32) <= kOwnExperience + 150,
              true);
    return;
  }
}

// Two worlds with one number, both new to this world in one round: the
// first datafile makes the number's world known for the rest of the round,
// and the other world's is named, not taken.
TEST_F(RoundSweepTest, TwoWorldsWithOneNumberInOneRoundAreNamed) {
  MemoryFileSystem files;
  LayOutRound(files, files);
  files.WriteFile(
      "share/TKDATA.101",
      CrLf(FolderDatafile(1, "TKDATA.101", "00000000000000dd",
                          {"@LOGSTART", "news from the other one", "@LOGEND", "@DATAEND"})));
  const std::string screen = Round(files);
  EXPECT_NE(screen.find("TKDATA.101 comes from world 00000000, but player 1 here is world "
                        "00000000!"),
            std::string::npos)
      << screen;
  const Files world = files.Snapshot();
  EXPECT_EQ(Count(At(world, "host/LOGNOW.TXT"), "news from one"), 1);
  EXPECT_EQ(Count(At(world, "host/LOGNOW.TXT"), "news from the other one"), 0);
}

// A round whose steps after its commit fail leaves its journal, and its
// private copy with it: the game may then change a board before the next
// start, which merges the round's board lines into the board as it now
// stands, from that copy, once.
TEST_F(RoundSweepTest, ARoundLeftUnfinishedKeepsItsCopyForTheRecovery) {
  const auto layOut = [](MemoryFileSystem& files) {
    LayOutRound(files, files);
    files.WriteFile("share/TKDATA.600",
                    CrLf(FolderDatafile(6, "TKDATA.600", "00000000000000cc",
                                        {"@BARSTART", "bar from six", "@BAREND", "@DATAEND"})));
  };
  const std::string board = CrLf(BoardOf("b"));
  for (std::uint64_t n = 1;; ++n) {
    MemoryFileSystem base;
    FaultInjectingFileSystem files(base);
    layOut(base);
    files.FailAt(n, FaultInjectingFileSystem::Mode::kOnce);
    Round(files);
    ASSERT_TRUE(files.Injected()) << "no point after the commit leaves the bar as it was";
    const auto journal = base.ReadFile("tavikj.dat");
    const bool committed = journal && DecodeJournal(*journal).journal.committed;
    if (!committed || base.ReadFile("host/BAR.TXT") != board) continue;
    const std::string failed = files.FirstInjected();
    files.FailAt(0, FaultInjectingFileSystem::Mode::kOnce);
    EXPECT_TRUE(base.ReadFile("tavikx.dat")) << "failed at " << n << ": " << failed;
    // The game writes the bar board meanwhile.
    base.WriteFile("host/BAR.TXT", CrLf(BoardOf("g")));
    const std::string recovery = StartAndQuit(files);
    EXPECT_NE(recovery.find("Finishing an interrupted exchange round..."), std::string::npos)
        << recovery;
    EXPECT_EQ(recovery.find("Error"), std::string::npos) << recovery;
    const std::string bar = *base.ReadFile("host/BAR.TXT");
    EXPECT_EQ(Count(bar, "bar from six"), 1) << bar;
    EXPECT_EQ(Count(bar, "g18"), 1) << bar;
    EXPECT_FALSE(base.ReadFile("tavikj.dat"));
    EXPECT_FALSE(base.ReadFile("tavikx.dat"));
    return;
  }
}

}  // namespace
}  // namespace tavik
