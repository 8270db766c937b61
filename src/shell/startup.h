// What the program does before the menu: peer slots reset, settings read,
// the host directory checked, the marks loaded or taken, the game day read.
#pragma once

#include <optional>

#include "hostdata/world_lock.h"
#include "shell/session.h"

namespace tavik {

enum class StartUpMode {
  // Before a command that may change files: TAVIK.DAT made when missing, a
  // cut-short change finished or undone, the first marks taken and saved.
  kChanging,
  // Before a command that only shows: everything read, nothing written, no
  // lock file made. A missing TAVIK.DAT gives the defaults.
  kShowing,
};

// Returns the world lock when the start-up took it and finished or undid
// under it whatever a cut-short run left behind. A command that keeps it
// runs inside it, so the lock is not taken twice and the journal is not read
// again; the menu drops it at once, since it waits for the user.
std::optional<WorldLock> StartUp(Session& session, StartUpMode mode = StartUpMode::kChanging);

}  // namespace tavik
