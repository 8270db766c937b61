// Menu command E: writes TKDATA.OUT with the own character's statistics, the
// mail the host game holds for the other players, and what is new on the
// shared text files since the last exchange.
#pragma once

#include <functional>
#include <vector>

#include "console/outcome.h"
#include "exchange/datafile_format.h"
#include "exchange/exchange_session.h"
#include "exchange/news_count.h"
#include "platform/status.h"

namespace tavik {

// Where an export writes its datafile and what it carries. The default is
// the menu's: TKDATA.OUT in the working directory, with every news line,
// always put in place.
struct ExportPlan {
  std::string path;  // empty: TKDATA.OUT in the working directory
  std::string name;  // the datafile's name in messages, with `path`
  NewsSelection news = NewsSelection::Every();
  // Asked once the datafile is written whole, before it is put in place,
  // with whether it carries any mail or text block and its @STATS lines:
  // false drops it, so that nothing is published and no mail deleted; the
  // marks are still taken afresh, and saved when they changed.
  std::function<bool(bool carriesBlocks, const StatsLines& stats)> publish;
};

struct ExportedDatafile {
  // Set when TKDATA.OUT could not be written whole: then nothing was
  // deleted and no mark taken.
  Status failure;
  // Failures the export went on after, in the order they happened: a mail
  // file that could not be deleted, the marks that could not be saved.
  std::vector<Status> survived;
  // False when the plan's question dropped the datafile.
  bool published = true;
  // The news lines the export read, carried or not.
  std::size_t newsLinesRead = 0;
};

// Writes TKDATA.OUT from the own record in the working record, deletes the
// mail files it carries once the datafile is safely on disk, and renews the
// marks. Shows nothing.
ExportedDatafile ExportDatafile(ExchangeSession& session, const ExportPlan& plan = {});

enum class ExportRefusal {
  kNone,
  kDatafileKept,  // TKDATA.OUT exists and is not to be written over
  kNotConverted,  // PLAYER.DAT does not hold the ten records
  kHalted,        // the world lock or an interrupted change stopped it; shown already
};

struct ExportResult {
  Outcome outcome = Outcome::kDone;
  Status failure;                                // when kFailed
  ExportRefusal refusal = ExportRefusal::kNone;  // when kRefused
};

// Asked only when TKDATA.OUT exists, before anything else is read: true to
// write over it. The menu asks the user; a caller without one answers itself.
using OverwriteQuestion = std::function<bool()>;

// The export after its opening line ends: the overwrite question, the
// progress line up to its end, and the export itself. A failure the export
// survives is shown on its own line as it happens; the progress line's end
// ("Done" or "Error") and the result are left to the caller.
// With a plan that names its own path, there is no question: the caller
// has picked a free name. `exported`, when given, receives the export's
// account of what it did.
ExportResult RunExport(ExchangeSession& session, const OverwriteQuestion& mayOverwrite,
                       const ExportPlan& plan = {}, ExportedDatafile* exported = nullptr);

// The result of RunExport on the screen: the end of the progress line, the
// closing line and a key wait (none after a declined question).
void ShowExportResult(Console& console, const ExportResult& result);

// The menu's E: RunExport with the question asked on the screen, then its
// result.
void ExportCommand(ExchangeSession& session);

}  // namespace tavik
