// The world lock: a command that changes files holds an exclusive lock on
// tavik.lck in the working directory and then on the one in the game
// directory, always in that order, so two Taviks never change one world at
// once. A lock file that cannot be created or locked does not stop the
// command: it runs unlocked, as it would where locks do not exist.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "hostdata/host_session.h"

namespace tavik {

inline constexpr std::string_view kLockFileName = "tavik.lck";
// How long a command waits for another Tavik before it gives up.
inline constexpr std::chrono::milliseconds kLockPatience{30000};
// How often a busy lock is tried again while waiting.
inline constexpr std::chrono::milliseconds kLockRetryInterval{100};

class WorldLock {
 public:
  // Takes the lock files, waiting up to kLockPatience for another Tavik: the
  // wait shows "Waiting for another Tavik..." on the cursor's line and
  // "Done" once the lock is held. nullopt when it gave up; then "Error" and
  // the reason are shown and a key is waited for, and no lock is held.
  static std::optional<WorldLock> Take(HostSession& session);
  // Takes the lock files only if no one holds them, showing nothing.
  static std::optional<WorldLock> TakeIfFree(HostSession& session);

  WorldLock(WorldLock&&) = default;
  WorldLock& operator=(WorldLock&&) = default;
  ~WorldLock() = default;

  // Lets the lock go before the end of the holder's scope.
  void Release() { held_.clear(); }

 private:
  WorldLock() = default;
  static std::optional<WorldLock> Acquire(HostSession& session, bool wait);

  std::vector<std::unique_ptr<FileLock>> held_;  // in the order taken
};

// What every command that changes files does once the user has answered it:
// takes the world lock and, with `recover`, finishes or undoes what a
// cut-short run left behind. nullopt when the command must not run; the
// screen has said why and a key has been waited for.
std::optional<WorldLock> EnterWorld(HostSession& session, bool recover);

}  // namespace tavik
