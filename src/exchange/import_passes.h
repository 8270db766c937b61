// The import's two passes over a datafile: a check that changes nothing and
// finds the first reason to refuse the file, then the application of every
// section to the host files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/exchange_session.h"
#include "exchange/import_ledger.h"

namespace tavik {

struct DatafileCheck {
  std::string refusal;  // the colour-coded reason, empty when the file may be applied
  std::int32_t sender = -1;
  std::string digest;  // SHA-256 of the file's bytes
  std::string time;    // from the header, for the ledger
  std::string date;
};

DatafileCheck CheckDatafile(ExchangeSession& session, const std::string& path,
                            const ImportLedger& ledger);

// Applies a checked datafile from `sender`: its sections, then the marks,
// then the battle outcome. Returns the message of the failure that stopped
// it, or nullopt when all was applied.
std::optional<std::string> ApplyDatafile(ExchangeSession& session, const std::string& path,
                                         std::int32_t sender);

}  // namespace tavik
