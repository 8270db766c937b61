// What the program does before the menu: peer slots reset, settings read,
// the host directory checked, the marks loaded or taken, the game day read.
#pragma once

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

void StartUp(Session& session, StartUpMode mode = StartUpMode::kChanging);

}  // namespace tavik
