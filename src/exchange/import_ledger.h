// TAVIKI.DAT in the working directory: one line for each datafile imported
// whole, so that the same datafile is never applied twice, however it was
// copied on its way. A line is "SENDER DIGEST TIME DATE IMPORTED":
//
// - DIGEST is the SHA-256 of what the datafile reader takes from the file:
//   every line it reads, from the file's first line through the @DATAEND
//   line, each cut to 255 characters as the reader cuts it and followed by
//   CR LF. The header lines (name, time, date) are among them, so datafiles
//   written at different minutes never count as the same, while copies that
//   differ only in what the reader passes over (CR or CR LF line ends, a
//   Ctrl-Z and whatever follows it, anything after @DATAEND) do. For a
//   datafile as Tavik writes it, this is also the digest of its bytes.
// - TIME and DATE are the header's "hh:mmam" and "mm/dd/yyyy", for people;
//   "-" where the header has none (or one that is not a single word).
// - IMPORTED is the local date of the import, "mm/dd/yyyy".
//
// Lines of older versions are "SENDER DIGEST TIME DATE" with the digest of
// the file's bytes; both digests of a datafile are looked up, so they go on
// refusing their files. Nothing is dropped for the number of lines: a line
// goes only once its datafile can no longer come back, when its import date
// and its header date both lie more than a year back. A line without an
// import date (every older one) is kept: the sender's clock that wrote its
// date may have been years wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "exchange/exchange_session.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/status.h"
#include "textfile/text_writer.h"

namespace tavik {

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
  // Adds a line for a datafile imported today and stages the file's new
  // content, every line still in use, for a journal.
  std::optional<JournalStaged> Stage(ExchangeSession& session, std::int32_t sender,
                                     std::string_view digest, std::string_view time,
                                     std::string_view date);
  // The same for several datafiles: each noted, then the file staged once.
  void Note(ExchangeSession& session, std::int32_t sender, std::string_view digest,
            std::string_view time, std::string_view date);
  std::optional<JournalStaged> StageNoted(ExchangeSession& session);

 private:
  void Add(std::int32_t sender, std::string_view digest, std::string_view time,
           std::string_view date, const LocalTime& today);
  void WriteKept(TextWriter& writer, const LocalTime& today) const;
  std::vector<std::string> lines_;
  std::unordered_set<std::string> digests_;  // word 2 of every line, to look up
  Status read_;
};

// Whether a ledger line's datafile can no longer come back on `today`: it
// has an import date, and that and its header date (where it has one) lie
// more than a year back.
bool LedgerLineOutlived(std::string_view line, const LocalTime& today);

}  // namespace tavik
