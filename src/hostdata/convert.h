// Menu command C: turns the host game's one-record PLAYER.DAT into the ten
// records of a shared world, the own character in record OwnNumber.
#pragma once

#include "console/outcome.h"
#include "hostdata/host_session.h"
#include "platform/status.h"

namespace tavik {

enum class ConvertRefusal {
  kNone,
  kNotFound,        // PLAYER.DAT cannot be opened, or holds no whole record
  kTooManyRecords,  // it holds two or more records (a converted one too)
  kHalted,          // the world lock or an interrupted change stopped it; shown already
};

struct ConvertResult {
  Outcome outcome = Outcome::kDone;
  Status failure;                                  // when kFailed
  ConvertRefusal refusal = ConvertRefusal::kNone;  // when kRefused
};

// The conversion once it has been confirmed, with its progress lines. When
// done, the progress line has been ended; a failure leaves it for the caller
// to end with "Error"; a refusal writes nothing.
ConvertResult RunConvert(HostSession& session);

// The result of RunConvert on the screen, then a key wait.
void ShowConvertResult(Console& console, const ConvertResult& result);

// The menu's C: the question, RunConvert, then its result.
void ConvertPlayerFile(HostSession& session);

}  // namespace tavik
