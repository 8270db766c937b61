// TAVIK.DAT in the working directory: the own player number on line 1 and
// the host directory on line 2.
#pragma once

#include "platform/status.h"
#include "shell/session.h"

namespace tavik {

// Reads the settings, creating the file with "-1" and "NONE" when it is
// missing. A player number outside 16 bits leaves OwnNumber unset. A file
// that is there but cannot be read is a failed reading, with the session's
// settings and the file left as they were.
Status LoadSettings(Session& session);

// Rewrites TAVIK.DAT from OwnNumber and HostDir.
Status SaveSettings(Session& session);

}  // namespace tavik
