// Every command that changes several files, stopped at its n-th file
// operation for every n, as a kill or a power cut stops it: after a power
// cut whatever was not flushed to disk is thrown away, after a kill nothing
// is; the next start recovers, and the world must
// then be byte for byte the one before the command or the one after it; once
// the command has been run again, the one after it. So nothing is applied
// twice and nothing is lost, whenever the machine stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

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

// A world of player 2 with something in every shared file, mail waiting for
// players 1 and 7 and none for the own player, and a datafile from player 5
// that carries every section and a battle report. `converted` gives
// PLAYER.DAT its ten records; else it holds the own character alone.
void LayOutWorld(MemoryFileSystem& files, bool converted) {
  files.WriteFile("tavik.dat", CrLf({"2", "host/"}));
  files.WriteFile("tavikl.dat", CrLf({"b1", "b2", "d13", "d14", "", "rose", "q", "z"}));
  files.WriteFile("host/keza.dat", "");
  files.WriteFile("host/TIME.DAT", CrLf({"12"}));
  std::string records;
  for (int k = 0; k < (converted ? 10 : 1); ++k) {
    records += testing::RecordBytes(
        testing::MakeCharacter(k == 2 || !converted ? "Own" : "P" + std::to_string(k),
                               k == 2 || !converted ? kOwnExperience : 100));
  }
  files.WriteFile("host/PLAYER.DAT", records);
  files.WriteFile("host/BAR.TXT", CrLf(BoardOf("b")));
  files.WriteFile("host/DARKBAR.TXT", CrLf(BoardOf("d")));
  files.WriteFile("host/LOGNOW.TXT", CrLf({"1", "2", "3", "4", "old news"}));
  // A Ctrl-Z tail, which an append writes over.
  files.WriteFile("host/GARDEN.TXT", CrLf({"rose", "lily"}) + "\x1a");
  files.WriteFile("host/DIRT.TXT", CrLf({"x", "y", "z"}));
  files.WriteFile("host/MAIL1.DAT", CrLf({"mail for one", "second line"}));
  files.WriteFile("host/MAIL7.DAT", CrLf({"mail for seven"}));
  files.WriteFile(
      "tkdata.5",
      CrLf(Concat(Concat({"(*-  Name: TKDATA.5", "@DATABEGIN 5"}, testing::SampleStats("Visitor")),
                  {"@MAILBEGIN 2",
                   "`4Grim `2has attacked you!",
                   "`2You have killed `4Grim `2in self defense!",
                   "`.  `2You receive`0 150`2 experience!",
                   "@MAILEND",
                   "@MAILBEGIN 7",
                   "passing through",
                   "@MAILEND",
                   "@BARSTART",
                   "n1",
                   "n2",
                   "@BAREND",
                   "@LOGSTART",
                   "news from five",
                   "@LOGEND",
                   "@DARKSTART",
                   "m1",
                   "m2",
                   "@DARKEND",
                   "@FLOWERSTART",
                   "tulip",
                   "@FLOWEREND",
                   "@DIRTSTART",
                   "new dirt",
                   "@DIRTEND",
                   "@DATAEND"})));
}

// The world as the files stand, without the lock files, which any command
// may have created and which are never removed.
Files WorldOf(const MemoryFileSystem& files) {
  Files world = files.Snapshot();
  world.erase("tavik.lck");
  world.erase("host/tavik.lck");
  // Made at random by the first command that changes the game, and never
  // deleted: no line of the world is in it.
  world.erase("host/tavikw.dat");
  return world;
}

struct CrashCase {
  std::string name;
  bool converted;
  std::string keys;  // the command, from the menu, then quit
  std::function<void(const Files& complete)> checkComplete;
};

class CrashTest : public ::testing::Test {
 protected:
  // One run of the program from its start to the end of its keys; returns
  // everything it wrote.
  std::string Run(MemoryFileSystem& files, const std::string& keys) {
    testing::ScriptedConsole console(keys);
    Session session(console, files, clock);
    StartUp(session);
    RunMenu(session);
    return console.Transcript();
  }

  // The world before the command and after it, run without a crash.
  struct Ends {
    Files untouched;
    Files complete;
  };
  Ends EndsOf(const CrashCase& c) {
    MemoryFileSystem files;
    LayOutWorld(files, c.converted);
    Ends ends{WorldOf(files), {}};
    Run(files, c.keys);
    ends.complete = WorldOf(files);
    return ends;
  }

  void Sweep(const CrashCase& c) {
    const auto [untouched, complete] = EndsOf(c);
    ASSERT_NE(untouched, complete) << c.name << " changes nothing";
    c.checkComplete(complete);
    for (const bool powerCut : {true, false}) {
      int points = 0;
      int wasUntouched = 0;
      int wasComplete = 0;
      int finished = 0;
      int undone = 0;
      int completeAfterRetry = 0;
      for (std::uint64_t n = 1;; ++n) {
        MemoryFileSystem files;
        LayOutWorld(files, c.converted);
        files.StopAt(n);
        Run(files, c.keys);
        if (!files.Stopped()) break;  // the command ran to its end before the n-th operation
        ++points;
        // A power cut loses what was not flushed; a killed process loses
        // nothing it wrote, only the rest of its run.
        if (powerCut) {
          files.Crash();
        } else {
          files.StopAt(0);
        }
        // The start recovers, its line waits for a key, then the user quits.
        const std::string recovery = Run(files, " q");
        finished += recovery.find("Finishing an interrupted") != std::string::npos ? 1 : 0;
        undone += recovery.find("Undoing an interrupted") != std::string::npos ? 1 : 0;
        EXPECT_EQ(recovery.find("Error"), std::string::npos) << c.name << " at " << n << recovery;
        const Files recovered = WorldOf(files);
        if (recovered == untouched) {
          ++wasUntouched;
        } else if (recovered == complete) {
          ++wasComplete;
        } else {
          ADD_FAILURE() << c.name << (powerCut ? " cut" : " killed") << " at operation " << n
                        << " is neither untouched nor complete after recovery:\n"
                        << Differences(untouched, recovered);
        }
        Run(files, c.keys);
        const Files retried = WorldOf(files);
        if (retried == complete) {
          ++completeAfterRetry;
        } else {
          ADD_FAILURE() << c.name << (powerCut ? " cut" : " killed") << " at operation " << n
                        << " and run again is not complete:\n"
                        << Differences(complete, retried);
        }
      }
      EXPECT_GT(points, 10) << c.name;
      std::printf(
          "crash simulation: %s, %s: %d crash points; after recovery %d untouched, %d complete "
          "(%d finished, %d undone by the journal), %d neither; after the retry %d complete\n",
          c.name.c_str(), powerCut ? "power cut" : "killed", points, wasUntouched, wasComplete,
          finished, undone, points - wasUntouched - wasComplete, completeAfterRetry);
    }
  }

  // The world a command left when it was killed at the first operation
  // after which the world is in the state wanted; nullptr when the command
  // never passes through that state.
  std::unique_ptr<MemoryFileSystem> KilledWhen(
      bool converted, const std::string& keys,
      const std::function<bool(const MemoryFileSystem&, const Journal&)>& state) {
    for (std::uint64_t n = 1;; ++n) {
      auto files = std::make_unique<MemoryFileSystem>();
      LayOutWorld(*files, converted);
      files->StopAt(n);
      Run(*files, keys);
      if (!files->Stopped()) return nullptr;
      files->StopAt(0);
      const auto bytes = files->ReadFile("tavikj.dat");
      const JournalRead journal = bytes ? DecodeJournal(*bytes) : JournalRead{};
      if (journal.state == JournalState::kFound && state(*files, journal.journal)) return files;
    }
  }

  // Stops the command in a fresh world at its n-th file operation and ends
  // the run there as a power cut or a kill does; false when the command ran
  // to its end first.
  bool StoppedWorld(MemoryFileSystem& files, const CrashCase& c, std::uint64_t n, bool powerCut) {
    LayOutWorld(files, c.converted);
    files.StopAt(n);
    Run(files, c.keys);
    if (!files.Stopped()) return false;
    End(files, powerCut);
    return true;
  }

  static void End(MemoryFileSystem& files, bool powerCut) {
    if (powerCut) {
      files.Crash();
    } else {
      files.StopAt(0);
    }
  }

  // The recovery itself stopped at its m-th file operation, for every m,
  // after the command was stopped at every n: the next start must still
  // find the world untouched or complete, and the retry complete.
  void SweepRecovery(const CrashCase& c) {
    const auto [untouched, complete] = EndsOf(c);
    for (const bool powerCut : {true, false}) {
      int points = 0;
      for (std::uint64_t n = 1;; ++n) {
        MemoryFileSystem first;
        if (!StoppedWorld(first, c, n, powerCut)) break;
        if (!first.ReadFile("tavikj.dat")) continue;
        for (std::uint64_t m = 1;; ++m) {
          MemoryFileSystem files;
          StoppedWorld(files, c, n, powerCut);
          files.StopAt(m);
          Run(files, " q");
          if (!files.Stopped()) break;
          ++points;
          End(files, powerCut);
          const std::string recovery = Run(files, " q");
          const std::string where = c.name + (powerCut ? " cut" : " killed") + " at operation " +
                                    std::to_string(n) + ", its recovery at " + std::to_string(m);
          EXPECT_EQ(recovery.find("Error"), std::string::npos) << where << recovery;
          const Files recovered = WorldOf(files);
          EXPECT_TRUE(recovered == untouched || recovered == complete)
              << where << " is neither untouched nor complete after recovery:\n"
              << Differences(untouched, recovered);
          Run(files, c.keys);
          EXPECT_EQ(WorldOf(files), complete) << where << " and run again is not complete:\n"
                                              << Differences(complete, WorldOf(files));
        }
      }
      EXPECT_GT(points, 10) << c.name;
      std::printf("crash simulation: %s, %s: %d crash points within recovery\n", c.name.c_str(),
                  powerCut ? "power cut" : "killed", points);
    }
  }

  testing::FixedClock clock;
};

const std::string kImportKeys = "itkdata.5\r q";

bool Committed(const MemoryFileSystem&, const Journal& journal) { return journal.committed; }

std::int32_t ExperienceOf(const Files& world, std::size_t player) {
  return testing::RecordAt(world.at("host/PLAYER.DAT"), player)
      .GetNumber(kExperienceOffset, FieldType::kInt32);
}

TEST_F(CrashTest, Convert) {
  Sweep({"convert", false, "cy q", [](const Files& complete) {
           EXPECT_EQ(complete.at("host/PLAYER.DAT").size(), 10 * kRecordSize);
         }});
}

TEST_F(CrashTest, Export) {
  Sweep({"export", true, "en q", [](const Files& complete) {
           const std::string& out = complete.at("tkdata.out");
           for (const char* line : {"mail for one", "second line", "mail for seven", "b3",
                                    "old news", "d15", "@DIRTSTART"}) {
             EXPECT_NE(out.find(line), std::string::npos) << line;
           }
           EXPECT_FALSE(complete.contains("host/MAIL1.DAT"));
           EXPECT_FALSE(complete.contains("host/MAIL7.DAT"));
           EXPECT_NE(complete.at("tavikl.dat").find("b17"), std::string::npos);
         }});
}

TEST_F(CrashTest, Import) {
  Sweep({"import", true, "itkdata.5\r q", [](const Files& complete) {
           EXPECT_FALSE(complete.contains("tkdata.5"));
           EXPECT_EQ(ExperienceOf(complete, 2), kOwnExperience + 150) << "the award once";
           EXPECT_TRUE(complete.at("host/mail2.dat").find("in self defense") != std::string::npos)
               << "the new mailbox";
           EXPECT_EQ(complete.at("host/GARDEN.TXT"), CrLf({"rose", "lily", "tulip"}));
         }});
}

TEST_F(CrashTest, RecoveryStoppedAnywhere) {
  SweepRecovery({"export", true, "en q", nullptr});
  SweepRecovery({"import", true, kImportKeys, nullptr});
}

// The game wrote the bar board after the import's commit, before its staged
// copy was renamed: recovery merges the section into the game's board again,
// once, however often recovery is itself stopped.
TEST_F(CrashTest, ARemergeStoppedAnywhereMergesOnce) {
  const auto boardChanged = [this] {
    // Killed one operation after the commit was written: it is on disk,
    // and nothing staged has been renamed yet.
    auto files = KilledWhen(true, kImportKeys,
                            [seen = 0](const MemoryFileSystem&, const Journal& j) mutable {
                              return j.committed && ++seen == 2;
                            });
    EXPECT_EQ(files->ReadFile("host/BAR.TXT"), CrLf(BoardOf("b")));
    files->WriteFile("host/BAR.TXT", CrLf(BoardOf("g")));
    return files;
  };
  Files merged;
  {
    auto files = boardChanged();
    ASSERT_TRUE(files);
    Run(*files, " q");
    merged = WorldOf(*files);
  }
  const Lines game = BoardOf("g");
  EXPECT_EQ(merged.at("host/BAR.TXT"),
            CrLf(Concat(Lines(game.begin() + 2, game.end()), {"n1", "n2"})));
  for (const bool powerCut : {true, false}) {
    for (std::uint64_t m = 1;; ++m) {
      auto files = boardChanged();
      files->StopAt(m);
      Run(*files, " q");
      if (!files->Stopped()) break;
      End(*files, powerCut);
      const std::string recovery = Run(*files, " q");
      EXPECT_EQ(recovery.find("Error"), std::string::npos) << m << recovery;
      EXPECT_EQ(WorldOf(*files), merged) << (powerCut ? "cut" : "killed") << " at " << m << ":\n"
                                         << Differences(merged, WorldOf(*files));
    }
  }
}

// What recovery shows, exactly, for each way it can go, in the worlds a
// command left when it was killed; the game may then run.
class RecoveryScreenTest : public CrashTest {
 protected:
  // What the next start shows before its menu, with a key for each wait.
  std::string StartScreen(MemoryFileSystem& files, const std::string& keys = " q") {
    testing::ScriptedConsole console(keys);
    Session session(console, files, clock);
    StartUp(session);
    std::string shown = console.Transcript();
    runs = console.Runs();
    RunMenu(session);
    return shown;
  }

  bool HasRun(const testing::ColouredRun& run) const {
    return std::find(runs.begin(), runs.end(), run) != runs.end();
  }

  std::vector<testing::ColouredRun> runs;
};

const std::string kOriginalNews = CrLf({"1", "2", "3", "4", "old news"});

bool NewsAppended(const MemoryFileSystem& files, const Journal& journal) {
  return !journal.committed && files.ReadFile("host/LOGNOW.TXT") != kOriginalNews;
}

// The journal keeps the datafile's name as typed; a directory in it is
// shown as typed, the file's own name upper-cased.
TEST_F(RecoveryScreenTest, TheDatafileIsNamedWithItsDirectoryAsTyped) {
  const struct {
    std::function<bool(const MemoryFileSystem&, const Journal&)> state;
    std::string shown;
  } kCases[] = {
      {Committed, "Finishing an interrupted import of in/Box/TKDATA.5...Done\n"},
      {NewsAppended, "Undoing an interrupted import of in/Box/TKDATA.5...Done\n"},
  };
  for (const auto& c : kCases) {
    auto files = KilledWhen(true, kImportKeys, c.state);
    ASSERT_TRUE(files);
    JournalRead read = DecodeJournal(files->ReadFile("tavikj.dat").value_or(""));
    ASSERT_EQ(read.state, JournalState::kFound);
    read.journal.name = "in/Box/tkdata.5";
    files->WriteFile("tavikj.dat", read.journal.committed ? EncodeJournalCommit(read.journal)
                                                          : EncodeJournalStart(read.journal));
    EXPECT_EQ(StartScreen(*files), c.shown);
  }
}

TEST_F(RecoveryScreenTest, FinishingAndUndoingAnImport) {
  auto committed = KilledWhen(true, kImportKeys, Committed);
  ASSERT_TRUE(committed);
  EXPECT_EQ(StartScreen(*committed), "Finishing an interrupted import of TKDATA.5...Done\n");
  EXPECT_TRUE(HasRun({"Finishing an interrupted import of TKDATA.5...Done", 10, 0}));
  EXPECT_FALSE(committed->ReadFile("tavikj.dat"));
  EXPECT_FALSE(committed->ReadFile("tkdata.5"));

  auto appended = KilledWhen(true, kImportKeys, NewsAppended);
  ASSERT_TRUE(appended);
  EXPECT_EQ(StartScreen(*appended), "Undoing an interrupted import of TKDATA.5...Done\n");
  EXPECT_TRUE(HasRun({"Undoing an interrupted import of TKDATA.5...Done", 10, 0}));
  EXPECT_EQ(appended->ReadFile("host/LOGNOW.TXT"), kOriginalNews);
  EXPECT_TRUE(appended->ReadFile("tkdata.5")) << "kept, to be imported again";
}

TEST_F(RecoveryScreenTest, FinishingAnExport) {
  auto committed = KilledWhen(true, "en q", [](const MemoryFileSystem& files, const Journal&) {
    return files.ReadFile("tkdata.out").has_value();
  });
  ASSERT_TRUE(committed);
  EXPECT_EQ(StartScreen(*committed), "Finishing an interrupted export...Done\n");
  EXPECT_TRUE(HasRun({"Finishing an interrupted export...Done", 10, 0}));
  EXPECT_FALSE(committed->ReadFile("host/MAIL1.DAT"));
}

TEST_F(RecoveryScreenTest, WhatTheGameChangedMeanwhileIsLeftAndNamed) {
  // The game wrote the sender's record after the commit and before the
  // record step: the record is not written over.
  auto records = KilledWhen(true, kImportKeys, [](const MemoryFileSystem& files, const Journal& j) {
    return j.committed &&
           files.ReadFile("tavikl.dat") != CrLf({"b1", "b2", "d13", "d14", "", "rose", "q", "z"});
  });
  ASSERT_TRUE(records);
  std::string players = *records->ReadFile("host/PLAYER.DAT");
  const std::string played = testing::RecordBytes(testing::MakeCharacter("Played on", 7));
  players.replace(5 * kRecordSize, kRecordSize, played);
  records->WriteFile("host/PLAYER.DAT", players);
  EXPECT_EQ(StartScreen(*records),
            "Finishing an interrupted import of TKDATA.5...Error\n\n"
            "Could not finish the interrupted import: PLAYER.DAT changed!\n");
  EXPECT_TRUE(HasRun({"Could not finish the interrupted import: PLAYER.DAT changed!", 12, 0}));
  EXPECT_EQ(records->ReadFile("host/PLAYER.DAT")->substr(5 * kRecordSize, kRecordSize), played);

  // The game added news after the import's lines: they are not cut.
  auto news = KilledWhen(true, kImportKeys, NewsAppended);
  ASSERT_TRUE(news);
  const std::string added = *news->ReadFile("host/LOGNOW.TXT") + CrLf({"the game's news"});
  news->WriteFile("host/LOGNOW.TXT", added);
  EXPECT_EQ(StartScreen(*news),
            "Undoing an interrupted import of TKDATA.5...Error\n\n"
            "Could not undo the interrupted import: LOGNOW.TXT changed!\n");
  EXPECT_EQ(news->ReadFile("host/LOGNOW.TXT"), added);

  // The game wrote new mail for player 1 after the export copied it: it is
  // not deleted.
  auto mail = KilledWhen(true, "en q", [](const MemoryFileSystem& files, const Journal&) {
    return files.ReadFile("tkdata.out") && files.ReadFile("host/MAIL1.DAT");
  });
  ASSERT_TRUE(mail);
  const std::string newMail = *mail->ReadFile("host/MAIL1.DAT") + CrLf({"new mail"});
  mail->WriteFile("host/MAIL1.DAT", newMail);
  EXPECT_EQ(StartScreen(*mail),
            "Finishing an interrupted export...Error\n\n"
            "Could not finish the interrupted export: MAIL1.DAT changed!\n");
  EXPECT_EQ(mail->ReadFile("host/MAIL1.DAT"), newMail);
  EXPECT_FALSE(mail->ReadFile("host/MAIL7.DAT")) << "the unchanged one is deleted";
}

TEST_F(RecoveryScreenTest, ADamagedJournalStopsConvertExportAndImport) {
  MemoryFileSystem files;
  LayOutWorld(files, true);
  const std::string damaged = "TAVIKJ 1 import\nname 41\n";
  files.WriteFile("tavikj.dat", damaged);
  const Files before = WorldOf(files);
  EXPECT_EQ(StartScreen(files, " itkdata.5\r e c q"),
            "The journal TAVIKJ.DAT is damaged!\n"
            "It was the import of A. To go on without doubling a line:\n"
            "tavik abandon (see man tavik).\n");
  EXPECT_TRUE(HasRun({"The journal TAVIKJ.DAT is damaged!", 12, 0}));
  EXPECT_EQ(WorldOf(files), before) << "nothing imported, exported or converted; the journal kept";
}

// A journal damaged where no run can read it: `tavik abandon` puts back
// what is sure, and the datafile it names never comes in twice, whether the
// import had got as far as its appends or as far as its commit.
TEST_F(RecoveryScreenTest, AbandoningADamagedJournalDoublesNothing) {
  const std::function<bool(const MemoryFileSystem&, const Journal&)> states[] = {NewsAppended,
                                                                                 Committed};
  for (const auto& state : states) {
    auto files = KilledWhen(true, kImportKeys, state);
    ASSERT_TRUE(files);
    std::string journal = *files->ReadFile("tavikj.dat");
    journal[journal.size() / 2] = '!';
    files->WriteFile("tavikj.dat", journal);
    testing::ScriptedConsole console("   ");
    Session session(console, *files, clock);
    const std::string_view abandon[] = {"abandon"};
    EXPECT_EQ(RunBatch(abandon, session), 0) << console.Transcript();
    EXPECT_EQ(files->ReadFile("tavikj.dat"), std::nullopt);
    // The datafile again, by hand: refused, as imported before.
    const std::string again = Run(*files, kImportKeys);
    EXPECT_NE(again.find("This datafile was imported before."), std::string::npos) << again;
    const Files world = WorldOf(*files);
    const std::string news = world.at("host/LOGNOW.TXT");
    EXPECT_LE(std::count(news.begin(), news.end(), '\n'), 6) << news;
    EXPECT_LE(ExperienceOf(world, 2), kOwnExperience + 150) << "the award at most once";
  }
}

}  // namespace
}  // namespace tavik
