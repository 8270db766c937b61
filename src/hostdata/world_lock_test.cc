/*
 * Drives the world lock through taking, nesting, keeping, waiting, giving up and refusing, with a
 * scripted console and a test clock in place of a real screen and real waiting. Contention comes
 * from locks the tests take on the same files, often dropped from inside the clock's sleep hook.
 * Most tests then look at three things: the text on the screen, the number of sleeps, and whether
 * the lock files can be taken again.
 */
#include "hostdata/world_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "world.h"
#include "world_fixture.h"

namespace tavik {
namespace {

// Another Tavik is played by locks this test takes itself: flock keeps two
// opens of one file apart even within one process.
class WorldLockTest : public testing::HostFixture {
 protected:
  std::string WorkLock() const { return world.Work("tavik.lck"); }
  std::string GameLock() const { return world.Host("tavik.lck"); }
  // The lock taken by the attempt is dropped when the expression ends, so asking leaves the file
  // as free as it was.
  bool Free(const std::string& path) { return files.TryLock(path).result == LockResult::kTaken; }
};

TEST_F(WorldLockTest, UncontendedTakesBothLockFilesAndShowsNothing) {
  {
    // The inner scope ends the lock, so the checks after it see what the destructor left behind.
    auto lock = WorldLock::Take(session);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(Free(WorkLock()));
    EXPECT_FALSE(Free(GameLock()));
  }
  EXPECT_EQ(console.Transcript(), "");
  EXPECT_EQ(clock.Sleeps(), 0);
  // Let go, and never deleted.
  EXPECT_TRUE(Free(WorkLock()));
  EXPECT_TRUE(Free(GameLock()));
  EXPECT_TRUE(std::filesystem::exists(WorkLock()));
}

TEST_F(WorldLockTest, ACommandInsideAnotherOnesLockTakesNothingAndLetsNothingGo) {
  {
    auto outer = WorldLock::Take(session);
    ASSERT_TRUE(outer);
    {
      // Without the nesting this would wait 30 s on its own lock and give up.
      auto inner = EnterWorld(session, Interrupted::kFinishFirst);
      ASSERT_TRUE(inner);
      EXPECT_EQ(clock.Sleeps(), 0);
    }
    EXPECT_FALSE(Free(WorkLock())) << "the inner command's end keeps the outer lock";
    EXPECT_FALSE(Free(GameLock()));
    // The move empties the source's owner, so destroying the source below neither frees the files
    // nor clears the session's flags.
    auto moved = std::move(*outer);
    outer.reset();
    EXPECT_FALSE(Free(WorkLock())) << "a moved lock is still held";
  }
  EXPECT_FALSE(session.worldLocked);
  EXPECT_TRUE(Free(WorkLock()));
  EXPECT_TRUE(Free(GameLock()));
  EXPECT_EQ(console.Transcript(), "");
}

// A session that counts the recoveries its commands ask for.
class CountingSession final : public HostSession {
 public:
  using HostSession::HostSession;
  // Returning true lets EnterWorld go on, so the count is the only effect.
  bool RecoverInterrupted() override {
    ++recoveries;
    return true;
  }
  int recoveries = 0;
};

class KeptLockTest : public testing::SessionFixture<CountingSession> {};

TEST_F(KeptLockTest, CommandsEnterTheStartUpsLockAndOnlyTheFirstSkipsTheRecovery) {
  {
    auto kept = WorldLock::TakeIfFree(session);
    ASSERT_TRUE(kept);
    // This marks the lock idle and the recovery as done. The first EnterWorld uses up the second
    // mark, which gives the counts 0, 1 and 2 below.
    kept->KeepForCommands();
    for (const int expected : {0, 1, 2}) {
      SCOPED_TRACE(expected);
      auto command = EnterWorld(session, Interrupted::kFinishFirst);
      ASSERT_TRUE(command);
      EXPECT_EQ(session.recoveries, expected) << "a command after another one recovers again";
      {
        // A round's imports run inside the command's lock, never recovering.
        auto inner = EnterWorld(session, Interrupted::kFinishFirst);
        ASSERT_TRUE(inner);
        EXPECT_EQ(session.recoveries, expected);
      }
      // The command holds no lock files of its own; the kept lock has them until its scope ends.
      EXPECT_FALSE(files.TryLock(world.Work("tavik.lck")).result == LockResult::kTaken);
    }
    EXPECT_EQ(clock.Sleeps(), 0);
  }
  EXPECT_FALSE(session.worldLocked);
  EXPECT_FALSE(session.worldIdle);
  EXPECT_EQ(files.TryLock(world.Work("tavik.lck")).result, LockResult::kTaken);
  // Without a kept lock, every command recovers.
  EXPECT_TRUE(EnterWorld(session, Interrupted::kFinishFirst));
  // The second and third commands under the kept lock recovered once each, and this one adds the
  // third.
  EXPECT_EQ(session.recoveries, 3);
}

// Listings are kept only while a command holds the world: between
// commands (the menu waiting for a key) anyone may change the directories.
TEST_F(KeptLockTest, ListingsAreKeptWithinACommandAndForgottenBetweenCommands) {
  const std::string dir = world.Work("");
  // Writes the file without going through `files`, so a kept listing cannot know of it. Each call
  // needs a new name, since one already listed would be found either way.
  const auto seesNew = [&](const std::string& name) {
    testing::WriteFile(world.Work(name), "");
    const auto names = files.ListNames(dir);
    return names && std::find(names->begin(), names->end(), name) != names->end();
  };
  auto kept = WorldLock::TakeIfFree(session);
  ASSERT_TRUE(kept);
  // This first call fills the listing to be kept; without it the next one would be read fresh and
  // show the new file.
  files.ListNames(dir);
  EXPECT_FALSE(seesNew("a")) << "the start-up's own listing";
  kept->KeepForCommands();
  EXPECT_TRUE(seesNew("b")) << "idle between commands";
  {
    auto command = EnterWorld(session, Interrupted::kFinishFirst);
    ASSERT_TRUE(command);
    files.ListNames(dir);
    EXPECT_FALSE(seesNew("c")) << "within a command";
  }
  EXPECT_TRUE(seesNew("d")) << "after it";
  // With the kept lock gone, the next command takes the lock files itself, which reaches the other
  // place where listings are switched on.
  kept.reset();
  {
    auto command = EnterWorld(session, Interrupted::kFinishFirst);
    ASSERT_TRUE(command);
    files.ListNames(dir);
    EXPECT_FALSE(seesNew("e")) << "within a command that took the lock itself";
  }
  EXPECT_TRUE(seesNew("f")) << "once it let go";
}

TEST_F(WorldLockTest, WaitsForEachBusyLockInOrderThenSaysDone) {
  for (const bool gameBusy : {false, true}) {
    SCOPED_TRACE(gameBusy ? "game directory busy" : "working directory busy");
    // A new console and clock make each round's screen and sleep count start from nothing.
    console = testing::ScriptedConsole();
    clock = testing::FixedClock();
    auto other = files.TryLock(gameBusy ? GameLock() : WorkLock());
    ASSERT_EQ(other.result, LockResult::kTaken);
    clock.OnSleep([&] {
      // Fifty sleeps of 100 ms are 5 s, well inside the 30 s patience; the try after the fiftieth
      // succeeds, so the count stays at exactly 50.
      if (clock.Sleeps() == 50) other.lock.reset();
    });
    auto lock = WorldLock::Take(session);
    ASSERT_TRUE(lock);
    EXPECT_EQ(console.Screen(), "Waiting for another Tavik...Done\n");
    EXPECT_EQ(console.Runs().front(),
              (testing::ColouredRun{"Waiting for another Tavik...Done", 10, 0}));
    EXPECT_EQ(clock.Sleeps(), 50);
    EXPECT_FALSE(Free(WorkLock()));
    EXPECT_FALSE(Free(GameLock()));
  }
}

TEST_F(WorldLockTest, GivesUpAfterThirtySecondsHoldingNothing) {
  auto other = files.TryLock(GameLock());
  ASSERT_EQ(other.result, LockResult::kTaken);
  // The failure message waits for a key; this one is used up by it, as the check for no keys left
  // shows.
  console.AddKeys("x");
  EXPECT_FALSE(WorldLock::Take(session));
  EXPECT_EQ(console.Screen(),
            "Waiting for another Tavik...Error\n\nAnother Tavik is still working here!\n");
  EXPECT_EQ(console.KeysLeft(), 0u);
  // Tries fall at 0, 100 and so on up to 30000 ms, and the patience is checked after a failed try
  // and before the next sleep, so the clock stops exactly at the limit.
  EXPECT_EQ(clock.Steady(), kLockPatience);
  EXPECT_TRUE(Free(WorkLock())) << "the working directory's lock is let go again";
}

TEST_F(WorldLockTest, TakeIfFreeNeverWaits) {
  auto other = files.TryLock(WorkLock());
  EXPECT_FALSE(WorldLock::TakeIfFree(session));
  other.lock.reset();
  // The lock returned here is a temporary and is let go at the end of the statement.
  EXPECT_TRUE(WorldLock::TakeIfFree(session));
  EXPECT_EQ(console.Transcript(), "");
  EXPECT_EQ(clock.Sleeps(), 0);
}

TEST_F(WorldLockTest, LockNameThatIsNoRegularFileStopsTheCommandHoldingNothing) {
  // A link is never followed, and never taken as no lock at all: two Taviks
  // would then both run.
  struct Case {
    const char* what;
    // True puts the bad name in the game directory, which is reached only after the working
    // directory's lock has been taken.
    bool game;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"a link in the game directory", true,
       [](const std::string& path) { std::filesystem::create_symlink("elsewhere", path); }},
      {"a link to a real lock file", false,
       [this](const std::string& path) {
         // The link comes to point at a real regular file, so the refusal must come from the name
         // itself and not from what it leads to.
         std::filesystem::create_symlink(world.Host("real.lck"), path);
         world.WriteHost("real.lck", "");
       }},
      {"a directory", false,
       [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console = testing::ScriptedConsole();
    const std::string path = c.game ? GameLock() : WorkLock();
    // Lock files stay on disk after a release, so the name is cleared before the case puts its own
    // thing there.
    std::filesystem::remove_all(path);
    c.make(path);
    console.AddKeys("x");
    EXPECT_FALSE(WorldLock::Take(session));
    // Named as the session finds it: the working directory's by its bare name.
    const std::string shown = c.game ? GameLock() : std::string("tavik.lck");
    // No progress line was open, so the message stands alone, without the "Error" that ends a
    // wait.
    EXPECT_EQ(console.Screen(), "\n\n" + shown + " is not a regular file!\n");
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_FALSE(session.worldLocked);
    // Only the game directory case leaves a usable working lock to test; in the others that name
    // still holds the link or directory.
    EXPECT_TRUE(Free(WorkLock()) || !c.game) << "the working directory's lock is let go again";
    EXPECT_FALSE(WorldLock::TakeIfFree(session)) << "nor taken silently";
    std::filesystem::remove_all(path);
  }
}

TEST_F(WorldLockTest, LockNameThatIsNoRegularFileIsRefusedAfterAWait) {
  auto other = files.TryLock(WorkLock());
  ASSERT_EQ(other.result, LockResult::kTaken);
  std::filesystem::create_symlink("elsewhere", GameLock());
  // The first sleep frees the working directory's lock, so the next try takes it and goes on to
  // the link in the game directory. By then the waiting line is on the screen and has to end in
  // "Error".
  clock.OnSleep([&] { other.lock.reset(); });
  console.AddKeys("x");
  EXPECT_FALSE(WorldLock::Take(session));
  EXPECT_EQ(console.Screen(),
            "Waiting for another Tavik...Error\n\n" + GameLock() + " is not a regular file!\n");
  EXPECT_TRUE(Free(WorkLock()));
}

TEST_F(WorldLockTest, GameDirectoryThatIsTheWorkingDirectoryIsLockedOnce) {
  // Three spellings of one directory: empty, relative and full. Locking its file twice would make
  // Take wait on itself, so no sleeps means it was taken once.
  for (const std::string& dir : {std::string(), std::string("./"), world.Work("")}) {
    SCOPED_TRACE(dir);
    session.hostDir = dir;
    auto lock = WorldLock::Take(session);
    EXPECT_TRUE(lock);
    EXPECT_EQ(clock.Sleeps(), 0);
  }
}

TEST_F(WorldLockTest, WithoutGameDirectoryOnlyTheWorkingDirectoryIsLocked) {
  session.hostDir = "NONE";
  auto lock = WorldLock::Take(session);
  ASSERT_TRUE(lock);
  // The game directory's lock file is not even created, since its path never joins the list of
  // files to lock.
  EXPECT_FALSE(std::filesystem::exists(GameLock()));
}

}  // namespace
}  // namespace tavik
