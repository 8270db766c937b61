// Menu command E: writes TKDATA.OUT with the own character's statistics, the
// mail the host game holds for the other players, and what is new on the
// shared text files since the last exchange.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/outcome.h"
#include "datafile/datafile_format.h"
#include "exchange/exchange_session.h"
#include "exchange/news_selection.h"
#include "hostdata/host_files.h"
#include "journal/journal.h"
#include "journal/transaction.h"
#include "platform/status.h"

namespace tavik {

// Where an export puts its datafile and what it puts in place with it. E
// uses the defaults: TKDATA.OUT in the working directory.
struct ExportOptions {
  // The directory the datafile goes into; "" is the working directory.
  std::string dir;
  // Its final name there. It is written beside it under a temporary name,
  // flushed, and renamed to this name: that rename is the export's commit.
  std::string name{kDatafileName};
  // How the datafile takes its name: over an old TKDATA.OUT for E (the
  // user has agreed to that), or, in a shared folder, only a name no file
  // has yet, else the one `nameAfter` gives.
  StagedRole role = StagedRole::kReplace;
  Transaction::NameAfter nameAfter;
  // A round's header lines (its folder name, the world, what it has seen);
  // none for E.
  const RoundHeader* round = nullptr;
  // Which news lines the datafile carries: every one for E.
  NewsSelection news = NewsSelection::Every();
  // Asked once the datafile is written whole, before it is staged, with
  // whether it carries any mail or text block and its @STATS lines: false
  // drops it, so that nothing is published and no mail deleted; the marks
  // are still taken afresh, and saved when they changed.
  std::function<bool(bool carriesBlocks, const StatsLines& stats)> publish;
  // Called once the datafile is written and flushed and the marks staged,
  // before the journal is written, with the number of news lines the export
  // read: stages further files into `staged` (flushed under their temporary
  // names, as StagingWriter::Stage does), to be renamed over their targets
  // after the commit, as the marks are. A failure stops the export with
  // nothing changed.
  std::function<Status(std::vector<JournalStaged>& staged, std::size_t newsLinesRead)> stageExtra;
};

// The datafile's path for `options`, found whatever its letter case on disk.
std::string ExportPath(ExchangeSession& session, const ExportOptions& options);

struct ExportedDatafile {
  // Set when the datafile could not be written whole and put in place: then
  // nothing was deleted and no mark taken.
  Status failure;
  // Failures the export went on after, in the order they happened: a mail
  // file that could not be deleted, the marks that could not be saved.
  std::vector<Status> survived;
  // False when the options' question dropped the datafile.
  bool published = true;
  // The name the datafile took, which a shared folder may have made another.
  std::string name;
  // The datafile could not even be begun: its directory takes no file.
  bool notBegun = false;
  // Committed, but its journal stays for the next start to finish.
  bool unfinished = false;
  // The news lines the export read, carried or not.
  std::size_t newsLinesRead = 0;
};

// Writes the datafile from the own record in the working record, under the
// journal: the datafile and the new marks are staged, the journal names them
// and the mail files carried, and the datafile's rename commits the export;
// then the marks are put in place and the mail files deleted (each only while
// it has the size it was copied at). A run cut short anywhere is finished or
// undone by the next start. Shows nothing.
ExportedDatafile ExportDatafile(ExchangeSession& session, const ExportOptions& options = {});

// The export's part of a change that may hold more (an exchange round's):
// writes the datafile beside its target and, unless the options' question
// drops it, stages it into `journal` (its temporary name in the journal's
// temps first, for a datafile in a shared folder) with the mail it carried
// to delete, and takes the marks as they will stand. `begin`, when given,
// runs once the temporary file exists and before the first byte goes into
// it. Nothing is committed, and the marks are not staged: the caller does
// both, or undoes the journal on a failure.
struct ExportStage {
  Status failure;
  bool notBegun = false;   // the datafile could not even be begun
  bool published = true;   // false when the options' question dropped it
  JournalStaged datafile;  // when published
  std::size_t newsLinesRead = 0;
};
ExportStage StageExport(ExchangeSession& session, const ExportOptions& options, Journal& journal,
                        const std::function<Status()>& begin);

// What E and `tavik export` say when TKDATA.OUT is there already.
inline constexpr std::string_view kDatafileExistsText = "`@TKDATA.OUT already exists!";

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

// Asked only when the datafile exists, before anything else is read: true to
// write over it. The menu asks the user; a caller without one answers itself.
using OverwriteQuestion = std::function<bool()>;

// The export after its opening line ends: the overwrite question, the
// progress line up to its end, and the export itself. A failure the export
// survives is shown on its own line as it happens; the progress line's end
// ("Done" or "Error") and the result are left to the caller.
// `exported`, when given, receives the export's account of what it did.
ExportResult RunExport(ExchangeSession& session, const OverwriteQuestion& mayOverwrite,
                       const ExportOptions& options = {}, ExportedDatafile* exported = nullptr);

// The progress line's start, and the own record read into the working
// record from PLAYER.DAT, which must hold the ten records.
ExportResult BeginExport(ExchangeSession& session);

// The result of RunExport on the screen: the end of the progress line, the
// closing line and a key wait (none after a declined question).
void ShowExportResult(Console& console, const ExportResult& result);

// The menu's E: RunExport with the question asked on the screen, then its
// result.
void ExportCommand(ExchangeSession& session);

}  // namespace tavik
