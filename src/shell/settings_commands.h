// Menu commands S and K: set the own player number and the host directory.
#pragma once

#include "shell/session.h"

namespace tavik {

void SetPlayerNumber(Session& session);
void SetHostDir(Session& session);

}  // namespace tavik
