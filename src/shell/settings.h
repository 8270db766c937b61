// TAVIK.DAT in the working directory: the own player number on line 1 and
// the host directory on line 2.
#pragma once

#include "platform/status.h"
#include "shell/session.h"

namespace tavik {

// What reading the settings does when TAVIK.DAT is missing.
enum class MissingSettings {
  kCreate,  // creates the file with "-1" and "NONE", and reads it
  kLeave,   // writes nothing: OwnNumber and HostDir stay as they are
};

// Reads the settings. A player number outside 16 bits leaves OwnNumber
// unset. A file that is there but cannot be read is a failed reading, with
// the session's settings and the file left as they were.
Status LoadSettings(Session& session, MissingSettings missing);

// Rewrites TAVIK.DAT from OwnNumber and HostDir.
Status SaveSettings(Session& session);

}  // namespace tavik
