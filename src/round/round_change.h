// An exchange round's one change to the world: its own datafile published
// in the shared folder and the others' datafiles imported, staged in one
// journal and committed once. Every file the round changes is flushed once
// and every directory once, however many datafiles it takes, and a kill at
// any instant leaves the round untouched or complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/export_command.h"
#include "exchange/import_ledger.h"
#include "exchange/import_passes.h"
#include "platform/file_segment.h"
#include "round/news_count.h"
#include "round/round_state.h"

namespace tavik {

// A datafile of the folder the round takes in: checked already, as its
// private copy holds it.
struct RoundImport {
  std::string name;  // as the folder lists it
  std::int32_t sender = -1;
  FileStretch stretch;  // where the private copy holds it
  OwnMail ownMail = OwnMail::kTake;
};

struct RoundChange {
  const ExportOptions& publish;  // the round's datafile
  const LoadedNewsCount& newsCount;
  std::string newsCountPath;
  // The datafiles to import, in order, and the private copy that holds them.
  std::string copyPath;
  std::vector<RoundImport> imports;
  ImportLedger& ledger;
  // The round's account once the datafiles are in, and its file.
  const RoundState& accountAfter;
  std::string accountPath;
};

struct RoundChangeResult {
  // The change that stopped it, undone; or, with `unfinished`, committed
  // and left for the next start to finish.
  Status failure;
  bool notBegun = false;      // the datafile could not even be begun in the folder
  bool exportFailed = false;  // the failure is the publish's
  bool unfinished = false;
  bool published = false;
  std::string publishedName;  // the name the datafile took
  bool imported = false;      // the imports are in
  // Failures the change went on after, in order: a file no longer as it
  // was staged, a mail file that could not be deleted.
  std::vector<Status> survived;
};

RoundChangeResult MakeRoundChange(ExchangeSession& session, const RoundChange& change);

}  // namespace tavik
