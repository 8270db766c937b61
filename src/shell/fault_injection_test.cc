// Every command run again and again through a file system that fails its
// n-th operation, for n = 1, 2, ... until the command completes untouched by
// a failure. After every run the files must be the old content or the new,
// never a mix and never lost, and the program must be back at its menu.

#include <algorithm>
#include <cstdio>

#include "hostdata/player_record.h"
#include "journal/journal.h"
#include "shell_fixture.h"

namespace tavik {
namespace {

using testing::BoardOf;
using testing::Concat;
using testing::CrLf;
using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// What the screen says for a failure that leaves the work undone: an error,
// or for a file that cannot be opened at all the texts that stand for a file
// that is not there.
bool SaysWhatFailed(std::string_view transcript, std::string_view failed) {
  if (transcript.find("Error") != std::string_view::npos) return true;
  // A datafile that cannot be opened or read whole is refused as such.
  if (transcript.find("The datafile cannot be read.") != std::string_view::npos) return true;
  if (!failed.starts_with("open ")) return false;
  for (const std::string_view missing : {"PLAYER.DAT not found!", "File does not exist"}) {
    if (transcript.find(missing) != std::string_view::npos) return true;
  }
  return false;
}

class FaultInjectionTest : public testing::ShellFixture {
 protected:
  // Lays out a converted world for player 2 with something in every file.
  void SetUpWorld() {
    // The working directory is the current one: empty it, keep it.
    for (const auto& entry : std::filesystem::directory_iterator(world.Work(""))) {
      std::filesystem::remove_all(entry.path());
    }
    testing::MakeDirectory(world.hostDir());
    WriteSettings("2", world.hostDir());
    world.WriteHost("keza.dat", "");
    std::string records;
    for (int k = 0; k < 10; ++k)
      records += testing::RecordBytes(testing::MakeCharacter("P" + std::to_string(k)));
    world.WriteHost("PLAYER.DAT", records);
    world.WriteHost("BAR.TXT", CrLf(BoardOf("b")));
    world.WriteHost("DARKBAR.TXT", CrLf(BoardOf("d")));
    world.WriteHost("LOGNOW.TXT", CrLf({"1", "2", "3", "4", "news"}));
    world.WriteHost("GARDEN.TXT", CrLf({"rose"}));
    world.WriteHost("DIRT.TXT", CrLf({"x", "y", "z"}));
    world.WriteHost("MAIL1.DAT", CrLf({"mail for one"}));
    world.WriteHost("MAIL7.DAT", CrLf({"mail for seven"}));
    world.WriteHost("MAIL2.DAT", CrLf({"own mail"}));
    world.WriteWork("tavikl.dat", CrLf({"b1", "b2", "d17", "d18", "", "rose", "q", "z"}));
  }

  // Runs `keys` once per injection point; `check` sees the files before and
  // after each run. Returns the number of points tried.
  int Exhaust(
      const std::string& name, const std::string& keys,
      const std::function<void(const Files&, const Files&, std::uint64_t)>& check,
      const std::function<void()>& prepare = [] {}) {
    int tried = 0;
    for (const auto mode :
         {FaultInjectingFileSystem::Mode::kOnce, FaultInjectingFileSystem::Mode::kFromThenOn}) {
      Files before;
      int code = 0;
      const auto run = [&](std::uint64_t n) {
        SetUpWorld();
        prepare();
        before = testing::Snapshot(world.Work(""));
        console = testing::ScriptedConsole(keys);
        Session session(console, files, clock);
        StartUp(session);
        files.FailAt(n, mode);
        code = RunMenu(session);
        failed = files.FirstInjected();
      };
      const auto checkRun = [&](std::uint64_t n, bool) {
        EXPECT_EQ(code, 0) << name << " at " << n << ": back at the menu, then quit";
        EXPECT_EQ(console.KeysLeft(), 0u) << name << " at " << n;
        // A journal left behind is finished or undone by the next start,
        // which also removes the temporary files no journal names (a run
        // whose every removal failed leaves them).
        const Files now = testing::Snapshot(world.Work(""));
        const bool temporaries = std::any_of(now.begin(), now.end(), [](const auto& file) {
          return file.first.find("/.tavik-") != std::string::npos;
        });
        if (temporaries || testing::PathExists(world.Work("tavikj.dat"))) {
          testing::ScriptedConsole nextConsole("k");
          Session next(nextConsole, files, clock);
          StartUp(next);
          // What may stay is only the mail an export sent but could not
          // delete: nothing waits for it, the next export tries again.
          const JournalRead left = ReadJournal(files, world.Work("tavikj.dat"));
          EXPECT_TRUE(
              left.state == JournalState::kNone ||
              (left.state == JournalState::kFound && left.journal.kind == JournalKind::kSent))
              << name << " at " << n;
        }
        check(before, testing::Snapshot(world.Work("")), n);
      };
      tried += ForEachFailurePoint(files, run, checkRun);
    }
    std::printf(
        "fault injection: %s: %d injection points tried (each failing once, and from then on), %d "
        "survived\n",
        name.c_str(), tried, ::testing::Test::HasFailure() ? 0 : tried);
    return tried;
  }

  std::string failed;  // the first operation made to fail in the last run

  // A command that says it is done must have done it all; one that does not
  // say so, after a failure, must say what failed.
  void SoundMessage(std::string_view done, bool whole, std::uint64_t n) {
    const std::string& transcript = console.Transcript();
    if (transcript.find(done) != std::string::npos) {
      EXPECT_TRUE(whole) << "\"" << done << "\" shown at " << n << " though the work is not whole";
    } else {
      EXPECT_TRUE(SaysWhatFailed(transcript, failed))
          << "no error shown at " << n << " (" << failed << "):\n"
          << transcript;
    }
  }

  std::string At(const Files& files, std::string_view name) {
    const auto found = files.find(world.Work(std::string(name)));
    return found == files.end() ? "<missing>" : found->second;
  }
  std::string AtHost(const Files& files, std::string_view name) {
    return At(files, "host/" + std::string(name));
  }
  // A file is its old content or the one new content a whole run gives.
  void OldOrNew(const Files& before, const Files& after, std::string_view name,
                const std::string& whole, std::uint64_t n) {
    const std::string now = At(after, name);
    EXPECT_TRUE(now == At(before, name) || now == whole) << name << " at " << n << ":\n" << now;
  }
  // The marks file is always whole: eight lines. A shared file that cannot
  // be opened gives empty marks, so its content may differ from a clean run.
  void WholeMarks(const Files& after, std::uint64_t n) {
    const std::string marks = At(after, "tavikl.dat");
    if (marks == "<missing>") return;
    EXPECT_EQ(std::count(marks.begin(), marks.end(), '\n'), 8) << n;
    EXPECT_TRUE(marks.ends_with("\r\n")) << n;
  }
  // No temporary file is ever left behind.
  void NoTemporaries(const Files& after, std::uint64_t n) {
    for (const auto& [path, content] : after) {
      EXPECT_EQ(path.find("/.tavik-"), std::string::npos) << path << " at " << n;
    }
  }

  // The content each file has after one run without failures.
  Files Whole(
      const std::string& keys, const std::function<void()>& prepare = [] {}) {
    SetUpWorld();
    prepare();
    console = testing::ScriptedConsole(keys);
    Session session(console, files, clock);
    StartUp(session);
    RunMenu(session);
    return testing::Snapshot(world.Work(""));
  }
};

TEST_F(FaultInjectionTest, Convert) {
  const auto prepare = [&] {
    world.WriteHost("PLAYER.DAT", testing::RecordBytes(testing::MakeCharacter("Hero")));
  };
  const Files whole = Whole("cy q", prepare);
  const int tried = Exhaust(
      "convert", "cy q",
      [&](const Files& before, const Files& after, std::uint64_t n) {
        OldOrNew(before, after, "host/PLAYER.DAT", At(whole, "host/PLAYER.DAT"), n);
        SoundMessage("Your KEZA game is now setup",
                     At(after, "host/PLAYER.DAT") == At(whole, "host/PLAYER.DAT"), n);
        NoTemporaries(after, n);
      },
      prepare);
  EXPECT_GT(tried, 3);
}

TEST_F(FaultInjectionTest, Export) {
  const Files whole = Whole("e q");
  const std::string datafile = At(whole, "tkdata.out");
  const int tried =
      Exhaust("export", "e q", [&](const Files& before, const Files& after, std::uint64_t n) {
        // A mail file that could not be opened stays for the next export, so
        // the datafile may carry less than a run without failures; but it is
        // always whole.
        const std::string out = At(after, "tkdata.out");
        const bool complete =
            out.starts_with(datafile.substr(0, 20)) && out.ends_with("@DATAEND\r\n");
        EXPECT_TRUE(out == "<missing>" || complete) << n;
        for (const auto& [mail, line] :
             {std::pair{"MAIL1.DAT", "mail for one"}, std::pair{"MAIL7.DAT", "mail for seven"}}) {
          const bool kept = AtHost(after, mail) == AtHost(before, mail);
          EXPECT_TRUE(kept || (complete && out.find(line) != std::string::npos))
              << mail << " lost at " << n;
        }
        EXPECT_EQ(AtHost(after, "MAIL2.DAT"), AtHost(before, "MAIL2.DAT"));
        SoundMessage("Export complete", complete, n);
        WholeMarks(after, n);
        NoTemporaries(after, n);
      });
  EXPECT_GT(tried, 10);
}

TEST_F(FaultInjectionTest, Import) {
  const Lines datafile =
      Concat(Concat({"@DATABEGIN 5"}, testing::SampleStats("Visitor")),
             {"@MAILBEGIN 2", "hello two", "@MAILEND",     "@BARSTART", "n1",         "n2",
              "@BAREND",      "@LOGSTART", "more news",    "@LOGEND",   "@DARKSTART", "m1",
              "m2",           "@DARKEND",  "@FLOWERSTART", "tulip",     "@FLOWEREND", "@DIRTSTART",
              "new dirt",     "@DIRTEND",  "@DATAEND"});
  const auto prepare = [&] { world.WriteWork("tkdata.5", CrLf(datafile)); };
  const std::string keys = "itkdata.5\r q";
  const Files whole = Whole(keys, prepare);
  ASSERT_EQ(At(whole, "tkdata.5"), "<missing>") << "a run without failures imports it";
  const int tried = Exhaust(
      "import", keys,
      [&](const Files& before, const Files& after, std::uint64_t n) {
        WholeMarks(after, n);
        for (const char* name : {"host/BAR.TXT", "host/DARKBAR.TXT", "host/DIRT.TXT",
                                 "host/PLAYER.DAT", "taviki.dat"}) {
          OldOrNew(before, after, name, At(whole, name), n);
        }
        // Appended files hold the old lines, perhaps followed by the new ones.
        for (const char* name : {"host/LOGNOW.TXT", "host/GARDEN.TXT", "host/MAIL2.DAT"}) {
          EXPECT_TRUE(At(after, name).starts_with(At(before, name))) << name << " at " << n;
        }
        bool sectionsWhole = true;
        for (const char* name :
             {"host/BAR.TXT", "host/DARKBAR.TXT", "host/DIRT.TXT", "host/PLAYER.DAT",
              "host/LOGNOW.TXT", "host/GARDEN.TXT", "host/MAIL2.DAT"}) {
          sectionsWhole = sectionsWhole && At(after, name) == At(whole, name);
        }
        SoundMessage("Import complete", sectionsWhole, n);
        const bool kept = At(after, "tkdata.5") != "<missing>";
        const bool applied = At(after, "host/PLAYER.DAT") == At(whole, "host/PLAYER.DAT");
        EXPECT_TRUE(kept || applied) << "a datafile not applied whole is kept, at " << n;
        // Applied and kept: either the ledger stops a second application, or
        // the sender's record could not be flushed, which was said, and then
        // the datafile stays to be imported again.
        if (kept && applied) {
          EXPECT_TRUE(At(after, "taviki.dat") == At(whole, "taviki.dat") ||
                      console.Transcript().find("Error writing PLAYER.DAT!") != std::string::npos ||
                      console.Transcript().find("Error writing TAVIKI.DAT!") != std::string::npos)
              << n;
        }
        NoTemporaries(after, n);
      },
      prepare);
  EXPECT_GT(tried, 10);
}

TEST_F(FaultInjectionTest, SetPlayerNumber) {
  const Files whole = Whole("sy4 q");
  const int tried =
      Exhaust("S", "sy4 q", [&](const Files& before, const Files& after, std::uint64_t n) {
        OldOrNew(before, after, "tavik.dat", At(whole, "tavik.dat"), n);
        NoTemporaries(after, n);
      });
  EXPECT_GT(tried, 2);
}

TEST_F(FaultInjectionTest, SetHostDir) {
  const std::string keys = "k" + world.hostDir() + "\r q";
  const auto prepare = [&] { WriteSettings("2", "/elsewhere/"); };
  const Files whole = Whole(keys, prepare);
  const int tried = Exhaust(
      "K", keys,
      [&](const Files& before, const Files& after, std::uint64_t n) {
        OldOrNew(before, after, "tavik.dat", At(whole, "tavik.dat"), n);
        NoTemporaries(after, n);
      },
      prepare);
  EXPECT_GT(tried, 2);
}

TEST_F(FaultInjectionTest, Quit) {
  // Started without a host directory and without a marks file, K sets the
  // directory and quit takes and saves the marks.
  const auto prepare = [&] {
    WriteSettings("2", "NONE");
    std::remove(world.Work("tavikl.dat").c_str());
  };
  const std::string keys = "k" + world.hostDir() + "\r q";
  const Files whole = Whole(keys, prepare);
  ASSERT_NE(At(whole, "tavikl.dat"), "<missing>");
  const int tried = Exhaust(
      "quit", keys,
      [&](const Files& before, const Files& after, std::uint64_t n) {
        OldOrNew(before, after, "tavik.dat", At(whole, "tavik.dat"), n);
        WholeMarks(after, n);
        NoTemporaries(after, n);
      },
      prepare);
  EXPECT_GT(tried, 2);
}

}  // namespace
}  // namespace tavik
