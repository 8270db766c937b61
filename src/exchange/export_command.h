// Menu command E: writes TKDATA.OUT with the own character's statistics, the
// mail the host game holds for the other players, and what is new on the
// shared text files since the last exchange.
#pragma once

#include <optional>
#include <string>

#include "exchange/exchange_session.h"

namespace tavik {

void ExportCommand(ExchangeSession& session);

// Writes TKDATA.OUT from the own record in the working record, deletes the
// mail files it carries once the datafile is safely on disk, and renews the
// marks. Returns the message of a failure that left everything as it was.
std::optional<std::string> ExportDatafile(ExchangeSession& session);

}  // namespace tavik
