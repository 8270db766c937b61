// A throw-away world for one test: a working directory that the test runs
// in, with a host directory inside it, plus builders for the host game's
// files.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/player_record.h"
#include "platform/clock.h"
#include "temp_dir.h"

namespace tavik::testing {

class World {
 public:
  // Makes the directories and changes into the working directory.
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // The host directory as Tavik stores it, ending in '/'.
  const std::string& hostDir() const { return hostDir_; }
  std::string Host(std::string_view name) const { return hostDir_ + std::string(name); }
  std::string Work(std::string_view name) const { return dir_.path() + std::string(name); }

  void WriteHost(std::string_view name, std::string_view content) const {
    WriteFile(Host(name), content);
  }
  std::string ReadHost(std::string_view name) const { return ReadFile(Host(name)); }
  void WriteWork(std::string_view name, std::string_view content) const {
    WriteFile(Work(name), content);
  }
  std::string ReadWork(std::string_view name) const { return ReadFile(Work(name)); }

 private:
  TempDir dir_;
  std::filesystem::path previous_;
  std::string hostDir_;
};

// Lines joined with CR LF after each.
std::string CrLf(std::initializer_list<std::string_view> lines);
std::string CrLf(const std::vector<std::string>& lines);

// The lines of a followed by those of b.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b);

// Board lines named by a prefix: "p1" .. "p18".
std::vector<std::string> BoardOf(std::string_view prefix, int count = 18);

// What differs between two snapshots of files (path to content), a line
// for each path: "only before", "differs" or "only after".
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after);

// The lines without the first n.
std::vector<std::string> Drop(std::vector<std::string> lines, std::size_t n);

// A character record with recognisable bytes everywhere.
PlayerRecord MakeCharacter(std::string_view name, std::int32_t experience = 100);
std::string RecordBytes(const PlayerRecord& record);
// An @STATS block of a character named `name`: "@STATS" and 15 lines.
std::vector<std::string> SampleStats(std::string_view name);

// The lines of a battle report in a player's mail: attacked, and the attacker
// killed in self defence for an award of 150 experience; or killed.
inline constexpr std::string_view kSampleAttack = "`4Grim `2has attacked you!";
inline constexpr std::string_view kSampleKill = "`2You have killed `4Grim `2in self defense!";
inline constexpr std::string_view kSampleAward = "`.  `2You receive`0 150`2 experience!";
inline constexpr std::string_view kSampleDeath = "`4Grim `2has killed you!";

// A datafile from player 5 (TKDATA.5) with a part of every kind: its header,
// @STATS of "Visitor", mail for players 1, 2 and 3 (player 2's holding the
// won battle), two bar lines, a news line, two dark-bar lines, a garden line
// "rose" and three dirt lines.
std::vector<std::string> SampleDatafile();

// The 15 @STATS lines a record gives, spelled out offset by offset so that
// the tests do not lean on the table they check.
std::vector<std::string> StatsLinesOf(const PlayerRecord& record);
PlayerRecord RecordAt(const std::string& fileBytes, std::size_t n);

// A clock whose date stands still and whose steady time moves only when
// something sleeps on it, so a wait of 30 s takes no time in a test.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalTime time = {2026, 7, 3, 13, 7}) : time_(time) {}
  LocalTime Now() override { return time_; }
  // A fixed moment too; only the exchange round's --keep asks for it.
  std::int64_t EpochSeconds() override { return kEpochSeconds; }
  static constexpr std::int64_t kEpochSeconds = 1'783'084'020;
  void Set(LocalTime time) { time_ = time; }
  std::chrono::milliseconds Steady() override { return steady_; }
  void Sleep(std::chrono::milliseconds duration) override {
    steady_ += duration;
    ++sleeps_;
    if (onSleep_) onSleep_();
  }
  // Runs after every sleep: a test lets a lock go after a while.
  void OnSleep(std::function<void()> action) { onSleep_ = std::move(action); }
  int Sleeps() const { return sleeps_; }

 private:
  LocalTime time_;
  std::chrono::milliseconds steady_{0};
  int sleeps_ = 0;
  std::function<void()> onSleep_;
};

// Every file below a directory with its content, for before-and-after checks;
// the lock files left out.
std::map<std::string, std::string> Snapshot(const std::string& dir);

}  // namespace tavik::testing
