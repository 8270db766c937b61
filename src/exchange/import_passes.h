// The import's two passes over a datafile: a check that changes nothing and
// finds the first reason to refuse the file, then the application of every
// section to the host files. Neither shows anything.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datafile/datafile_format.h"
#include "datafile/datafile_reader.h"
#include "exchange/battle_scan.h"
#include "exchange/exchange_session.h"
#include "exchange/import_ledger.h"
#include "exchange/section_sinks.h"
#include "journal/journal.h"
#include "platform/file_segment.h"
#include "platform/status.h"
#include "textfile/change_hold.h"
#include "textfile/last_lines.h"
#include "textfile/text_reader.h"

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
  kImportedBefore,     // the ledger holds either of its digests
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
  std::string digest;         // SHA-256 of the file's bytes, for older ledger lines
  std::string contentDigest;  // SHA-256 of what the reader takes, for the ledger
  std::string time;           // from the header, for the ledger
  std::string date;
  bool ownMail = false;           // it holds a mail block for the own player number
  std::vector<Section> sections;  // the sections it holds, in order
};

// Reads the datafile once, whole (or the stretch of the file). With a
// `follower`, every part of it that is read before a reason to refuse it
// turns up is handed on to the follower too, so that the file can be applied
// in the same pass; a follower that fails stops being handed parts, and the
// check reads on. `lines`, when given, takes every line the check takes
// (those its content digest covers), each with CR LF. `onRead`, when given,
// runs once the file is read and before the check waits for the digest of
// its last blocks, for work that need not wait for the verdict.
DatafileCheck CheckDatafile(ExchangeSession& session, const std::string& path,
                            const ImportLedger& ledger, DatafileHandler* follower = nullptr,
                            const std::optional<FileStretch>& stretch = std::nullopt,
                            LineTap* lines = nullptr, const std::function<void()>& onRead = {});

// The files an import wrote to, their appended lines still flushing: the
// flushes are waited for just before the commit, so that the bookkeeping
// staged meanwhile flushes alongside them.
class AppendedFiles {
 public:
  AppendedFiles() = default;
  explicit AppendedFiles(std::map<std::string, std::unique_ptr<SectionSink>> sinks)
      : sinks_(std::move(sinks)) {}
  // Waits for every flush; the failure names the file that failed.
  Status Flush(FileSystem& files);

 private:
  std::map<std::string, std::unique_ptr<SectionSink>> sinks_;
};

struct AppliedDatafile {
  // The failure that stopped the application where it stood.
  Status failure;
  // The boards and the dirt, staged for the journal's commit.
  std::vector<JournalStaged> staged;
  BattleTally tally;
  // How many lines went to the end of the news and of the garden (counted
  // up to three), and the garden's last two of them, by the reader's rules.
  std::size_t newsLines = 0;
  std::size_t gardenLines = 0;
  // With news lines: the lines the news file holds once they are in, by the
  // reader's rules; nullopt when its old text could not be read.
  std::optional<std::size_t> newsFileLines;
  // Its files, to be flushed before the commit.
  AppendedFiles appended;
  LastTwoLines gardenEnd;
};

// Opens the sink for a file a datafile writes to: `section` names the
// section, nullopt the own mail block (`name` is the file's lower-case name).
using SinkOpener =
    std::function<std::unique_ptr<SectionSink>(const std::string& name, std::optional<Section>)>;

// Reads a checked datafile from `sender` and hands each section's lines to a
// sink of its file, one sink per file for the whole datafile, finished and
// flushed at its end. With a tally, the sender's peer slot takes the
// @STATS lines and the own mail's battle reports are counted.
// Whether the datafile's mail block for the own number goes into the own
// mailbox, or is left out (mail its sender meant for another world with the
// own number).
enum class OwnMail { kTake, kLeave };

// One of several datafiles routed through the same sinks: all of a file, or
// a stretch of it (a round's private copy holds all the round's datafiles).
struct DatafileStretch {
  std::int32_t sender = -1;
  BattleTally* tally = nullptr;  // with a tally, @STATS and battle reports are taken
  OwnMail ownMail = OwnMail::kTake;
  std::optional<FileStretch> stretch;  // nullopt: the whole file
};

// kWhole: the datafile must read whole, as it did when it was imported.
// kAsFarAsItGoes: a datafile that ends early (one that was refused for it
// once part of it had been applied) is routed up to its end.
enum class DatafileEnd { kWhole, kAsFarAsItGoes };
Status RouteDatafile(ExchangeSession& session, const std::string& path, std::int32_t sender,
                     const SinkOpener& opener, BattleTally* tally,
                     DatafileEnd end = DatafileEnd::kWhole);
// The same for several datafiles, one after another, through one sink per
// file: a board that several of them name merges them all, in order.
Status RouteDatafiles(ExchangeSession& session, const std::string& path,
                      const std::vector<DatafileStretch>& stretches, const SinkOpener& opener,
                      DatafileEnd end = DatafileEnd::kWhole);

// The import's one pass over a datafile: checks it as CheckDatafile does
// and, while no reason to refuse it has turned up, applies it: appended
// lines go into their files in place and start flushing (a whole
// application leaves the files in `applied.appended`, for the caller to
// wait for before its commit); the boards and the dirt are staged, not put
// in place; the sender's peer slot takes its @STATS lines. The gate's
// `beforeFirstChange` runs once, with the sender, before the first file is
// opened for a change; its failure stops the
// application, as does a file the gate will not have appended to. What was
// applied of a datafile that is then refused (or that failed) is for the
// caller to undo.
struct ChangeGate {
  std::function<Status(std::int32_t sender)> beforeFirstChange;
  // Whether the file (by its lower-case name) may be appended to: only one
  // the journal names as it stood can be cut back again.
  std::function<bool(const std::string& name)> mayAppend;
  // When set, the appended lines are held back by it until the change may
  // begin; a change that could not begin fails for that reason.
  ChangeHold* hold = nullptr;
};
struct ImportedDatafile {
  DatafileCheck check;
  AppliedDatafile applied;
  bool changed = false;  // the gate's beforeFirstChange ran and succeeded
};
ImportedDatafile CheckAndApplyDatafile(ExchangeSession& session, const std::string& path,
                                       const ImportLedger& ledger, OwnMail ownMail,
                                       const ChangeGate& gate);

// The same pass over several datafiles, one after another, each a stretch
// of `path` (a round's private copy), through one sink per file: each
// file is flushed once, and a board several of them name merges them all.
// Each part's check and battle tally are filled in; the application stops
// at the first part that is refused or fails, and the caller undoes it all.
struct ImportPart {
  std::optional<FileStretch> stretch;  // nullopt: the whole file
  OwnMail ownMail = OwnMail::kTake;
  DatafileCheck check;  // filled in
  BattleTally tally;    // filled in
};
struct ImportedBatch {
  AppliedDatafile applied;  // its tally unused: each part has its own
  bool changed = false;
};
ImportedBatch CheckAndApplyDatafiles(ExchangeSession& session, const std::string& path,
                                     std::vector<ImportPart>& parts, const ImportLedger& ledger,
                                     const ChangeGate& gate);

}  // namespace tavik
