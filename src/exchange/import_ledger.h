// TAVIKI.DAT in the working directory: one line for each datafile imported
// whole (sender, SHA-256 of its bytes, and its header's time and date for
// people), so the same datafile is never applied twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "exchange/exchange_session.h"
#include "hostdata/peer_slots.h"
#include "journal/journal.h"
#include "platform/status.h"
#include "textfile/text_writer.h"

namespace tavik {

// As many lines as a shared exchange folder can offer datafiles of the other
// nine players at once (each has 1,296 names, two base-36 characters), so
// that none of them can drop out of the ledger while it is still there to be
// imported again.
inline constexpr std::size_t kLedgerKeptLines = std::size_t{kPlayerCount - 1} * 36 * 36;

class ImportLedger {
 public:
  // Every line of the file, however many; a missing ledger is empty. One
  // that is there but cannot be read whole holds nothing and says so in
  // Read(): it must not be used, or the datafiles it names would be applied
  // again and its old lines written over.
  static ImportLedger Load(ExchangeSession& session);
  // A failed reading of TAVIKI.DAT, or fine.
  const Status& Read() const { return read_; }

  bool Holds(std::string_view digest) const;
  // Adds a line and stages the file's new content, its newest
  // kLedgerKeptLines lines, for a journal.
  std::optional<JournalStaged> Stage(ExchangeSession& session, std::int32_t sender,
                                     std::string_view digest, std::string_view time,
                                     std::string_view date);

 private:
  void Add(std::int32_t sender, std::string_view digest, std::string_view time,
           std::string_view date);
  void WriteNewest(TextWriter& writer) const;
  std::vector<std::string> lines_;
  std::unordered_set<std::string> digests_;  // word 2 of every line, to look up
  Status read_;
};

}  // namespace tavik
