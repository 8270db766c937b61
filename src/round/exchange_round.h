// `tavik exchange DIR`: one exchange round through a folder that the
// participants share (kept in step by a sync tool, a network share or a file
// area). It publishes first, since an import takes the marks afresh and an
// export after it would leave the own new board and garden lines out for
// good; then it imports every other participant's datafile that has not been
// imported yet, each from a private copy so that the shared file stays for
// the others; then it deletes the own published datafiles that every other
// world has seen and that were kept long enough.
//
// Each world knows itself by the identity in its game directory: the
// datafiles it publishes name it, and name for each other player the newest
// of their datafiles it has imported. So a round can tell its own datafiles
// from those of another world that uses the same number, a participant who
// moved to a new machine from one who was copied, and which of its own
// datafiles every other world has taken.
#pragma once

#include <string>

#include "console/outcome.h"
#include "exchange/exchange_session.h"

namespace tavik {

struct RoundOptions {
  std::string folder;
  int keepDays = 30;   // how long the own published datafiles stay at the least
  bool quiet = false;  // only what needs the user: failures, refusals, slips
};

// One round; writes a line for what it published and for each datafile it
// imported or refused. Refused: the export's guard, a datafile refused for
// the first time (it stays for the next round), or a slip of the group (a
// number used by two worlds). Failed: a file operation failed.
Outcome RunExchangeRound(ExchangeSession& session, const RoundOptions& options);

// `tavik forget N`: the next datafile with the number N stands for player
// N, whatever world it comes from (a participant who moved to a new
// machine). Refused when N is the own number.
Outcome ForgetPlayer(ExchangeSession& session, int player);

}  // namespace tavik
