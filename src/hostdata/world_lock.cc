#include "hostdata/world_lock.h"

#include "console/colour_writer.h"
#include "console/screen_rhythm.h"
#include "hostdata/world_owner.h"

namespace tavik {
namespace {

// The lock files in the order they are taken; one file once, where the game
// directory is the working directory.
std::vector<std::string> LockFiles(HostSession& session) {
  std::vector<std::string> paths{session.WorkFile(kLockFileName)};
  if (session.HostDirSet()) {
    const std::string game = session.HostFile(kLockFileName);
    if (!session.files.SameFile(DirectoryOf(paths.front()), DirectoryOf(game))) {
      paths.push_back(game);
    }
  }
  return paths;
}

void RefuseLockFile(Console& console, const std::string& path, bool waited) {
  const std::string message = "`@" + path + " is not a regular file!";
  if (waited) {
    FailProgress(console, message);
  } else {
    ShowMessage(console, message);
  }
}

}  // namespace

std::optional<WorldLock> WorldLock::Take(HostSession& session) { return Acquire(session, true); }

std::optional<WorldLock> WorldLock::TakeIfFree(HostSession& session) {
  return Acquire(session, false);
}

void WorldLock::Release() {
  held_.clear();
  if (owner_) {
    owner_->worldLocked = false;
    owner_->worldIdle = false;
    owner_->worldRecovered = false;
    owner_->files.KeepListings(false);
  }
  if (entered_) {
    entered_->worldIdle = true;
    entered_->files.KeepListings(false);
  }
  owner_ = nullptr;
  entered_ = nullptr;
}

void WorldLock::KeepForCommands() {
  if (!owner_) return;
  owner_->worldIdle = true;
  owner_->worldRecovered = true;
  // Between commands, anyone may change the directories.
  owner_->files.KeepListings(false);
}

std::optional<WorldLock> WorldLock::Acquire(HostSession& session, bool wait) {
  if (session.worldLocked) {
    WorldLock nested(nullptr);
    if (session.worldIdle) {
      nested.entered_ = &session;
      session.worldIdle = false;
      session.files.KeepListings(true);
    }
    return nested;
  }
  WorldLock world(nullptr);
  bool waited = false;
  const auto start = session.clock.Steady();
  for (const std::string& path : LockFiles(session)) {
    for (;;) {
      LockAttempt attempt = session.files.TryLock(path);
      if (attempt.result == LockResult::kTaken) {
        world.held_.push_back(std::move(attempt.lock));
        break;
      }
      // Where locks cannot be had at all, the command runs as it always has.
      if (attempt.result == LockResult::kUnavailable) break;
      // A link or a directory under the lock's name would let a second Tavik
      // in unseen, so it stops the command rather than the locking.
      if (attempt.result == LockResult::kNotRegular) {
        if (wait) RefuseLockFile(session.console, path, waited);
        return std::nullopt;
      }
      if (!wait) return std::nullopt;
      if (!waited) {
        ShowProgress(session.console, "`0Waiting for another Tavik...");
        waited = true;
      }
      if (session.clock.Steady() - start >= kLockPatience) {
        world.Release();
        FailProgress(session.console, "`@Another Tavik is still working here!");
        return std::nullopt;
      }
      session.clock.Sleep(kLockRetryInterval);
    }
  }
  if (waited) EndProgress(session.console);
  world.waited_ = waited;
  world.owner_ = &session;
  session.worldLocked = true;
  // No other Tavik changes the world while it is held, so the directories'
  // listings change only by this command's own hand until it lets go.
  session.files.KeepListings(true);
  return world;
}

std::optional<WorldLock> EnterWorld(HostSession& session, Interrupted interrupted) {
  const bool inside = session.worldLocked && !session.worldIdle;
  // The first command in the start-up's lock finds the recovery done under
  // it already; any later one recovers as if it had just taken the lock,
  // since the command before it may have left a journal.
  const bool recovered = std::exchange(session.worldRecovered, false);
  auto lock = WorldLock::Take(session);
  if (!lock || interrupted == Interrupted::kLeave || inside) return lock;
  // The game is claimed before anything of it changes, a leftover change
  // finished included: a game another working directory owns stays as it is.
  if (session.HostDirSet() && !ClaimWorld(session)) return std::nullopt;
  if (!recovered && !session.RecoverInterrupted()) return std::nullopt;
  return lock;
}

}  // namespace tavik
