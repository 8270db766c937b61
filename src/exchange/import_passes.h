// The import's two passes over a datafile: a check that changes nothing and
// finds the first reason to refuse the file, then the application of every
// section to the host files. Neither shows anything.
#pragma once

#include <cstdint>
#include <string>

#include "exchange/datafile_format.h"
#include "exchange/exchange_session.h"
#include "exchange/import_ledger.h"
#include "platform/status.h"

namespace tavik {

// Why a datafile is refused, in the order the check looks for reasons: its
// sender first, then whether it was imported before, then the file in
// reading order. A refusal changes nothing and keeps the datafile.
enum class RefusalReason {
  kNone,
  kUnreadable,         // it cannot be opened or read to its end
  kNoDataBegin,        // no @DATABEGIN line, or the number -1 on it
  kSenderOutOfRange,   // the sender's number is not 0 to 9
  kOwnDatafile,        // the sender is the own player number
  kImportedBefore,     // the ledger holds its digest
  kStatsOutOfRange,    // a number on @STATS line `statsLine` does not fit its field
  kEndsInStats,        // it ends inside the 15 @STATS lines
  kEndsInMail,         // it ends inside the own mail block
  kEndsInSection,      // it ends before `section`'s end keyword
  kEndsBeforeDataEnd,  // it ends before @DATAEND
};

struct DatafileRefusal {
  RefusalReason reason = RefusalReason::kNone;
  int statsLine = 0;                // for kStatsOutOfRange: 1..15
  Section section = Section::kBar;  // for kEndsInSection

  bool Refused() const { return reason != RefusalReason::kNone; }
  // The colour-coded line that names the reason on the screen.
  std::string Text() const;
};

struct DatafileCheck {
  DatafileRefusal refusal;
  std::int32_t sender = -1;
  std::string digest;  // SHA-256 of the file's bytes
  std::string time;    // from the header, for the ledger
  std::string date;
};

DatafileCheck CheckDatafile(ExchangeSession& session, const std::string& path,
                            const ImportLedger& ledger);

struct AppliedDatafile {
  // The failure that stopped the application where it stood.
  Status failure;
  // A failed save of the marks, after which the application went on.
  Status marksSaved;
};

// Applies a checked datafile from `sender`: its sections, then the marks,
// then the battle outcome.
AppliedDatafile ApplyDatafile(ExchangeSession& session, const std::string& path,
                              std::int32_t sender);

}  // namespace tavik
