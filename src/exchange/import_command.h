// Menu command I: lists the datafiles in the working directory, takes a
// name, checks the file whole, then applies it and writes the sender's
// record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/outcome.h"
#include "exchange/exchange_session.h"
#include "exchange/import_passes.h"
#include "platform/status.h"

namespace tavik {

enum class ImportRefusal {
  kNone,
  kFileMissing,   // no such datafile (one that cannot be opened for reading and writing)
  kDatafile,      // the check refused the datafile, for the reason given
  kNotConverted,  // PLAYER.DAT does not hold the ten records
  kHalted,        // the world lock or an interrupted change stopped it; shown already
};

struct ImportResult {
  Outcome outcome = Outcome::kDone;
  Status failure;                                // when kFailed
  ImportRefusal refusal = ImportRefusal::kNone;  // when kRefused
  DatafileRefusal datafile;                      // when refusal is kDatafile
};

// What a caller above the import keeps in step with it: a file staged into
// the import's change, so that it goes in place with the import or not at
// all (the count of the news exchange rounds have sent and received).
class ImportBookkeeping {
 public:
  virtual ~ImportBookkeeping() = default;
  // Once it is applied, before the commit: stages the file's new content
  // into `staged`, or leaves the file as it is. A failure stops the import
  // with nothing changed.
  virtual Status Stage(std::vector<JournalStaged>& staged, const AppliedDatafile& applied) = 0;
};

// The files an import may append to, as they stand before it, into the
// journal's first part. That part is written before the datafile has been
// read past its @STATS lines, so it names every file a datafile can append
// to: the own mailbox (unless `ownMail` leaves it out), the news and the
// garden. A file that is there but cannot be written is left out, with its
// failure in `unwritable`: a datafile that appends to it fails with it, one
// that does not is imported.
class UnwritableFiles {
 public:
  void Add(std::string name, Status failure) {
    files_.emplace_back(std::move(name), std::move(failure));
  }
  // Whether the file (by its lower-case name) may be appended to.
  bool Allows(const std::string& name) const;
  // The failure of an application: the file's own, when it is one of these.
  Status Explain(const Status& failure) const;

 private:
  std::vector<std::pair<std::string, Status>> files_;
};
Status NoteAppendedFiles(ExchangeSession& session, OwnMail ownMail, Journal& journal,
                         UnwritableFiles& unwritable);

// A datafile an import applied, for the records it changes.
struct ImportedFrom {
  std::int32_t sender = -1;
  const BattleTally& tally;  // the battles its mail for the own player reported
};
// Into the journal: each sender's record from its peer slot (as the last of
// its datafiles left it), and the own record after each datafile's battles
// in order, when there were any; each with its bytes before and after.
Status NoteRecords(ExchangeSession& session, const std::vector<ImportedFrom>& datafiles,
                   Journal& journal);

// The import of the datafile named `typed`, once the name has been taken:
// looks for the file, checks it, applies it, writes the sender's record and
// the ledger line and deletes it, writing the progress lines as it goes; a
// failure it survives is shown on its own line. When done, the progress
// line has been ended; otherwise it is left for the caller to end ("Done"
// for a refused datafile, "Error" for the rest). A file missing leaves the
// screen as it was. `shownAs` is the name a recovery shows for it, when
// `typed` is a copy of another file (the shared one a round's private copy
// stands for); empty: `typed`.
ImportResult RunImport(ExchangeSession& session, std::string_view typed,
                       ImportBookkeeping* bookkeeping = nullptr, std::string_view shownAs = {});

// The result of RunImport of `typed` on the screen: the end of the progress
// line, the closing lines and a key wait.
void ShowImportResult(Console& console, std::string_view typed, const ImportResult& result);

// The menu's I: the listing and the question for a name, RunImport, then its
// result.
void ImportCommand(ExchangeSession& session, ImportBookkeeping* bookkeeping = nullptr);

}  // namespace tavik
