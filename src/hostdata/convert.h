// Menu command C: turns the host game's one-record PLAYER.DAT into the ten
// records of a shared world, the own character in record OwnNumber.
#pragma once

#include "hostdata/host_session.h"

namespace tavik {

void ConvertPlayerFile(HostSession& session);

}  // namespace tavik
