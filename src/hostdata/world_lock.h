// The world lock: a command that changes files holds an exclusive lock on
// tavik.lck in the working directory and then on the one in the game
// directory, always in that order, so two Taviks never change one world at
// once. A lock file that cannot be created or locked does not stop the
// command: it runs unlocked, as it would where locks do not exist. A name
// that holds a link or anything but a regular file stops it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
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
  // "Done" once the lock is held. nullopt when it gave up, or when a lock
  // file's name holds something other than a regular file ("NAME is not a
  // regular file!"); then the reason is shown and a key is waited for, and no
  // lock is held.
  static std::optional<WorldLock> Take(HostSession& session);
  // Takes the lock files only if no one holds them, showing nothing.
  static std::optional<WorldLock> TakeIfFree(HostSession& session);

  WorldLock(WorldLock&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)),
        entered_(std::exchange(other.entered_, nullptr)),
        held_(std::move(other.held_)),
        waited_(other.waited_) {}
  WorldLock& operator=(WorldLock&& other) noexcept {
    if (this != &other) {
      Release();
      owner_ = std::exchange(other.owner_, nullptr);
      entered_ = std::exchange(other.entered_, nullptr);
      held_ = std::move(other.held_);
      waited_ = other.waited_;
    }
    return *this;
  }
  ~WorldLock() { Release(); }

  // Lets the lock go before the end of the holder's scope.
  void Release();
  // Keeps the lock, which the start-up took and recovered under, for the
  // commands of this run: each enters it by EnterWorld without taking it or
  // recovering again, the first one without recovering at all.
  void KeepForCommands();
  // Whether taking it waited for another Tavik, which the screen showed.
  bool Waited() const { return waited_; }

 private:
  explicit WorldLock(HostSession* owner) : owner_(owner) {}
  static std::optional<WorldLock> Acquire(HostSession& session, bool wait);

  // The session whose lock this is; null for a command that runs inside
  // another one's lock, which has nothing to let go.
  HostSession* owner_;
  // The session whose idle lock a command entered, made idle again when the
  // command lets it go; null otherwise.
  HostSession* entered_ = nullptr;
  std::vector<std::unique_ptr<FileLock>> held_;  // in the order taken
  bool waited_ = false;
};

// Whether a command finishes or undoes, first, what a cut-short run left
// behind: those that change host files do; S and K, which change only the
// settings, do not.
enum class Interrupted { kFinishFirst, kLeave };

// What every command that changes files does once the user has answered it:
// takes the world lock and, as `interrupted` says, claims the game for this
// working directory (ClaimWorld) and finishes or undoes what a cut-short run
// left behind (all done already inside a command that holds the lock). nullopt when the command
// must not run; the screen has said why and a key has been waited for.
std::optional<WorldLock> EnterWorld(HostSession& session, Interrupted interrupted);

}  // namespace tavik
