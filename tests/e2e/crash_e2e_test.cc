// The real program killed with SIGKILL at moments spread over a large import
// and a large export, then started again and the command run again: after
// the restart the world is the one before the command or the one after it,
// and after the retry the one after it, nothing twice and nothing lost. And
// two programs importing into one game directory at the same moment: every
// line of both datafiles arrives, once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "hostdata/exchanged_fields.h"
#include "run_tavik.h"
#include "world.h"

namespace tavik::e2e {
namespace {

namespace fs = std::filesystem;
using testing::BoardOf;
using testing::Concat;
using testing::CrLf;
using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

// `count` numbered lines, each long enough that a few MB come together.
Lines Numbered(const std::string& what, int count) {
  Lines lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    lines.push_back(
        what + " " + std::to_string(i) + " " +
        std::string(static_cast<std::size_t>(60 + i % 40), static_cast<char>('a' + i % 26)));
  }
  return lines;
}

Lines Block(const std::string& start, const Lines& lines, const std::string& end) {
  return Concat(Concat({start}, lines), {end});
}

// The datafile a participant `sender` sends to player 0: statistics, mail
// for 0 ending in a battle report, a bar entry, news and garden lines; about
// `lines` lines in each of mail, news and garden.
std::string DatafileFrom(int sender, int lines) {
  const std::string tag = "from " + std::to_string(sender);
  Lines mail = Numbered(tag + " mail", lines);
  mail.insert(mail.end(),
              {"`4Grim `2has attacked you!", "`2You have killed `4Grim `2in self defense!",
               "`.  `2You receive`0 150`2 experience!"});
  Lines all = Concat(
      {"(*-  Name: TKDATA." + std::to_string(sender), "@DATABEGIN " + std::to_string(sender)},
      testing::SampleStats("Sender " + std::to_string(sender)));
  all = Concat(all, Block("@MAILBEGIN 0", mail, "@MAILEND"));
  all = Concat(all, Block("@BARSTART", {tag + " bar 1", tag + " bar 2"}, "@BAREND"));
  all = Concat(all, Block("@LOGSTART", Numbered(tag + " news", lines), "@LOGEND"));
  all = Concat(all, Block("@FLOWERSTART", Numbered(tag + " flower", lines), "@FLOWEREND"));
  all = Concat(all, Block("@DIRTSTART", {tag + " dirt"}, "@DIRTEND"));
  return CrLf(Concat(all, {"@DATAEND"}));
}

// Player 0's world: a converted PLAYER.DAT, boards, news, a garden, mail for
// the other nine of `lines` lines each, and marks that make an export carry
// the bar board, all news and the garden but its first two lines.
void LayOutWorld(const std::string& work, const std::string& host, int lines) {
  testing::MakeDirectory(host);
  // A game directory inside the working directory is named as relative to it.
  testing::WriteFile(work + "tavik.dat",
                     CrLf({"0", host.starts_with(work) ? host.substr(work.size()) : host}));
  testing::WriteFile(work + "tavikl.dat",
                     CrLf({"b1", "b2", "x", "x", "first flower", "second flower", "", ""}));
  testing::WriteFile(host + "KEZA.DAT", "");
  testing::WriteFile(host + "TIME.DAT", "9\r\n");
  std::string records;
  for (int k = 0; k < 10; ++k) {
    records += testing::RecordBytes(testing::MakeCharacter("P" + std::to_string(k), 1000));
  }
  testing::WriteFile(host + "PLAYER.DAT", records);
  testing::WriteFile(host + "BAR.TXT", CrLf(BoardOf("b")));
  testing::WriteFile(host + "DARKBAR.TXT", CrLf(BoardOf("d")));
  testing::WriteFile(host + "LOGNOW.TXT",
                     CrLf(Concat({"`%News", "----", "", "Today:"}, Numbered("own news", lines))));
  testing::WriteFile(host + "GARDEN.TXT", CrLf(Concat({"first flower", "second flower"},
                                                      Numbered("own flower", lines))));
  testing::WriteFile(host + "DIRT.TXT", CrLf({"dirt one", "dirt two", "dirt three"}));
  for (int m = 1; m <= 9; ++m) {
    testing::WriteFile(host + "MAIL" + std::to_string(m) + ".DAT",
                       CrLf(Numbered("mail for " + std::to_string(m), lines / 9)));
  }
}

// The files as the test compares them, by their paths inside `dir`: without
// the lock files, which stay, and without the export's time and date, which
// differ from run to run.
Files WorldOf(const std::string& dir) {
  Files files;
  for (auto& [path, content] : testing::Snapshot(dir)) {
    files[path.substr(dir.size())] = std::move(content);
  }
  for (auto& [path, content] : files) {
    if (!path.ends_with("tkdata.out")) continue;
    for (const std::string_view header : {"(*-  Time: ", "(*-  Date: "}) {
      const auto at = content.find(header);
      if (at != std::string::npos) content.erase(at, content.find("\r\n", at) - at);
    }
  }
  return files;
}

struct KillCounts {
  int kills = 0;
  int untouched = 0;
  int complete = 0;
  int finished = 0;  // by the recovery at the restart
  int undone = 0;
  int recovered = 0;
  int duplicated = 0;
  int lost = 0;
};

class KillTest : public ::testing::Test {
 protected:
  static constexpr int kLines = 30000;  // about 3 MB in each of mail, news and garden
  static constexpr int kKills = 16;

  std::string Work(int trial) const { return root.path() + "w" + std::to_string(trial) + "/"; }

  // A fresh copy of the world for one trial.
  std::string FreshWorld(int trial) {
    std::string work = Work(trial);
    fs::remove_all(work);
    fs::copy(master, work, fs::copy_options::recursive);
    return work;
  }

  void SetUp() override {
    master = root.path() + "master/";
    LayOutWorld(master, master + "host/", kLines);
    testing::WriteFile(master + "tkdata.1", DatafileFrom(1, kLines));
  }

  // Kills `keys` at spread-out moments of its run and checks every outcome.
  KillCounts KillAtSpreadMoments(const std::string& name, const std::string& keys) {
    const std::string reference = FreshWorld(0);
    const Files untouched = WorldOf(reference);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunTavik(reference, keys).exitCode, 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    const Files complete = WorldOf(reference);
    EXPECT_TRUE(untouched != complete) << name << " changes nothing";

    KillCounts counts;
    for (int k = 0; k < kKills; ++k) {
      const std::string work = FreshWorld(1);
      const auto when = whole * (2 * k + 1) / (2 * kKills);
      {
        StartedTavik running(work, keys);
        std::this_thread::sleep_for(when);
        running.Kill();
      }
      ++counts.kills;
      // Started again: recovery shows its line and waits for a key.
      const ProgramRun restart = RunTavik(work, " q");
      EXPECT_EQ(restart.exitCode, 0);
      counts.finished += restart.output.find("Finishing an interrupted") != std::string::npos;
      counts.undone += restart.output.find("Undoing an interrupted") != std::string::npos;
      const Files restarted = WorldOf(work);
      if (restarted == untouched) {
        ++counts.untouched;
      } else if (restarted == complete) {
        ++counts.complete;
      } else {
        ADD_FAILURE() << name << " killed after "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(when).count()
                      << " ms is neither untouched nor complete after the restart";
      }
      EXPECT_EQ(RunTavik(work, keys).exitCode, 0);
      const Files retried = WorldOf(work);
      bool duplicated = false;
      bool lost = false;
      for (const auto& [path, content] : complete) {
        const auto found = retried.find(path);
        const std::size_t size = found == retried.end() ? 0 : found->second.size();
        duplicated = duplicated || size > content.size();
        lost =
            lost || size < content.size() || (size == content.size() && found->second != content);
      }
      lost = lost || retried.size() != complete.size();
      counts.recovered += !duplicated && !lost ? 1 : 0;
      counts.duplicated += duplicated ? 1 : 0;
      counts.lost += lost ? 1 : 0;
    }
    EXPECT_EQ(counts.duplicated, 0) << name;
    EXPECT_EQ(counts.lost, 0) << name;
    EXPECT_EQ(counts.recovered, kKills) << name;
    std::printf(
        "kill test: %s: %d kills over a run of %lld ms; after the restart %d untouched, %d "
        "complete (%d finished and %d undone by the journal); after the retry %d recovered, %d "
        "duplicated, %d lost\n",
        name.c_str(), counts.kills,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()),
        counts.untouched, counts.complete, counts.finished, counts.undone, counts.recovered,
        counts.duplicated, counts.lost);
    return counts;
  }

  testing::TempDir root;
  std::string master;
};

TEST_F(KillTest, LargeImport) { KillAtSpreadMoments("import", "itkdata.1\r q"); }

TEST_F(KillTest, LargeExport) { KillAtSpreadMoments("export", "en q"); }

// Counts the lines of `file` that equal `line`.
int Occurrences(const std::string& file, const std::string& line) {
  int count = 0;
  const std::string text = "\r\n" + file;
  const std::string whole = "\r\n" + line + "\r\n";
  for (std::size_t at = text.find(whole); at != std::string::npos; at = text.find(whole, at + 1)) {
    ++count;
  }
  return count;
}

// Two Taviks at once in one working directory (an hourly round while the
// player is at the menu): a second working directory on the same game is
// refused, so this is how two of them meet in one game.
TEST(ConcurrentImports, TwoTaviksInOneGameDirectoryLoseNoLine) {
  constexpr int kRounds = 20;
  constexpr int kLines = 40;
  int linesLost = 0;
  int linesTwice = 0;
  int waited = 0;
  for (int round = 0; round < kRounds; ++round) {
    testing::TempDir root;
    const std::string host = root.path() + "game/";
    const std::string work = root.path() + "work/";
    testing::MakeDirectory(work);
    LayOutWorld(work, host, 9);
    testing::WriteFile(work + "tkdata.1", DatafileFrom(1, kLines));
    testing::WriteFile(work + "tkdata.3", DatafileFrom(3, kLines));
    ProgramRun one;
    ProgramRun two;
    {
      StartedTavik a(work, "itkdata.1\r q");
      StartedTavik b(work, "itkdata.3\r q");
      one = a.Wait();
      two = b.Wait();
    }
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(two.exitCode, 0);
    for (const ProgramRun* run : {&one, &two}) {
      EXPECT_NE(run->output.find("Import complete"), std::string::npos) << run->output;
      waited += run->output.find("Waiting for another Tavik...") != std::string::npos ? 1 : 0;
    }
    const std::string mail = testing::ReadFile(host + "mail0.dat");
    const std::string news = testing::ReadFile(host + "LOGNOW.TXT");
    const std::string garden = testing::ReadFile(host + "GARDEN.TXT");
    const std::string bar = testing::ReadFile(host + "BAR.TXT");
    for (const int sender : {1, 3}) {
      const std::string tag = "from " + std::to_string(sender);
      for (const auto& [file, what] :
           {std::pair{&mail, " mail"}, std::pair{&news, " news"}, std::pair{&garden, " flower"}}) {
        for (const std::string& line : Numbered(tag + what, kLines)) {
          const int n = Occurrences(*file, line);
          linesLost += n == 0 ? 1 : 0;
          linesTwice += n > 1 ? 1 : 0;
        }
      }
      for (const std::string& line : {tag + " bar 1", tag + " bar 2"}) {
        linesLost += Occurrences(bar, line) == 1 ? 0 : 1;
      }
    }
    EXPECT_EQ(Occurrences(mail, "`.  `2You receive`0 150`2 experience!"), 2);
    EXPECT_EQ(testing::RecordAt(testing::ReadFile(host + "PLAYER.DAT"), 0)
                  .GetNumber(kExperienceOffset, FieldType::kInt32),
              1300)
        << "each datafile's award once";
  }
  EXPECT_EQ(linesLost, 0);
  EXPECT_EQ(linesTwice, 0);
  std::printf(
      "concurrency: %d rounds of two imports into one game directory at once (%d waited for the "
      "other); %d lines lost, %d twice\n",
      kRounds, waited, linesLost, linesTwice);
}

}  // namespace
}  // namespace tavik::e2e
