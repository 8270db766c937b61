// Recovery: finishes or undoes the import or export that a journal left in
// the working directory, because the run that wrote it was cut short.
#pragma once

#include "exchange/exchange_session.h"
#include "platform/status.h"

namespace tavik {

// Looks for TAVIKJ.DAT and, when there is one, finishes what it describes
// (committed) or undoes it (not committed), showing one line for what it did
// and waiting for a key; then removes the temporary files no journal names.
// Call it under the world lock. False when no command may change files now:
// the journal is damaged, or something could not be finished or undone.
bool RecoverInterrupted(ExchangeSession& session);

// `tavik abandon`, the way past a damaged journal: puts back what its
// readable part names where that is sure, keeps the datafile it names from
// being imported again, keeps the mail it names from being sent again, and
// removes it. Doubles nothing; a line of that datafile may be lost. Does
// nothing when the journal is not damaged.
Status AbandonDamagedJournal(ExchangeSession& session);

}  // namespace tavik
