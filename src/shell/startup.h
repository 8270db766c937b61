// What the program does before the menu: peer slots reset, settings read,
// the host directory checked, the marks loaded or taken, the game day read.
#pragma once

#include "shell/session.h"

namespace tavik {

void StartUp(Session& session);

}  // namespace tavik
