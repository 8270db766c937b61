// TAVIK.DAT in the working directory: the own player number on line 1 and
// the host directory on line 2.
#pragma once

#include "platform/status.h"
#include "shell/session.h"

namespace tavik {

// Reads the settings, creating the file with "-1" and "NONE" when it cannot
// be opened. A player number outside 16 bits leaves OwnNumber unset.
void LoadSettings(Session& session);

// Rewrites TAVIK.DAT from OwnNumber and HostDir.
Status SaveSettings(Session& session);

}  // namespace tavik
