// `tavik exchange DIR`: one exchange round through a folder that the
// participants share (kept in step by a sync tool, a network share or a file
// area). It publishes first, since an import takes the marks afresh and an
// export after it would leave the own new board and garden lines out for
// good; then it imports every other participant's datafile that has not been
// imported yet, each from a private copy so that the shared file stays for
// the others; then it deletes the own published datafiles kept long enough.
#pragma once

#include <string>

#include "console/outcome.h"
#include "exchange/exchange_session.h"

namespace tavik {

// One round with the folder `folder`; writes a line for what it published
// (or that nothing was new) and the import's lines for each datafile it took
// up. `keepDays` is how long the own published datafiles stay. Refused: the
// export's guard, or a datafile in the folder that the import refused (it
// stays for the next round). Failed: a file operation failed.
Outcome RunExchangeRound(ExchangeSession& session, const std::string& folder, int keepDays);

}  // namespace tavik
