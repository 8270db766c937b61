// `tavik status [DIR]`: the world at a glance, from what Tavik already
// holds, as a table or as JSON; with DIR, the exchange folder's
// participants too.
#pragma once

#include <optional>
#include <string>

#include "console/outcome.h"
#include "exchange/exchange_session.h"

namespace tavik {

enum class StatusForm { kTable, kJson };

// Shows the status. Done; refused when something needs the user (a pending
// or damaged journal, a number used twice, a participant who has not seen
// the own datafiles for more than a week); failed when a file that is there
// cannot be read, or the folder cannot be listed: what the rest says is
// shown all the same.
Outcome RunStatus(ExchangeSession& session, const std::optional<std::string>& folder,
                  StatusForm form);

}  // namespace tavik
