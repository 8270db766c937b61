#include "exchange/import_command.h"

#include <algorithm>

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "datafile/datafile_name.h"
#include "exchange/datafile_replay.h"
#include "exchange/import_ledger.h"
#include "exchange/import_passes.h"
#include "exchange/marks.h"
#include "exchange/section_sinks.h"
#include "exchange/shared_files.h"
#include "hostdata/host_files.h"
#include "hostdata/player_file.h"
#include "hostdata/world_lock.h"
#include "journal/staging_writer.h"
#include "journal/transaction.h"
#include "platform/name_lookup.h"
#include "textfile/file_exists.h"
#include "textfile/last_lines.h"
#include "textfile/text_appender.h"

namespace tavik {
namespace {

void ListDatafiles(ExchangeSession& session) {
  Console& console = session.console;
  bool any = false;
  if (const auto names = session.files.ListDirectory(".")) {
    for (const std::string& name : *names) {
      if (!IsDatafileName(name)) continue;
      console.Write(name);
      console.LineEnd();
      any = true;
    }
  }
  if (!any) {
    console.Write("None found");
    console.LineEnd();
  }
  console.LineEnd();
}

ImportResult Failed(Status failure) {
  return {Outcome::kFailed, std::move(failure), ImportRefusal::kNone, {}};
}

ImportResult Refused(ImportRefusal refusal, DatafileRefusal datafile = {}) {
  return {Outcome::kRefused, {}, refusal, datafile};
}

std::string RecordBytesOf(const PlayerRecord& record) {
  return {reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()};
}

}  // namespace

bool UnwritableFiles::Allows(const std::string& name) const {
  return std::none_of(files_.begin(), files_.end(),
                      [&name](const auto& entry) { return entry.first == name; });
}

Status UnwritableFiles::Explain(const Status& failure) const {
  for (const auto& [name, own] : files_) {
    if (UpperText(name) == failure.File()) return own;
  }
  return failure;
}

Status NoteAppendedFiles(ExchangeSession& session, OwnMail ownMail, Journal& journal,
                         UnwritableFiles& unwritable) {
  std::vector<std::string> names;
  if (ownMail == OwnMail::kTake) names.push_back(MailFileName(session.ownNumber));
  for (const SectionRow& row : kSectionTable) {
    if (row.writing != SectionWriting::kAppend) continue;
    const std::string name(row.file);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  for (const std::string& name : names) {
    JournalAppend append{session.HostFile(name), false, 0, {}};
    if (!session.files.Stat(append.path)) {
      append.created = true;
    } else {
      auto file = session.files.OpenForUpdate(append.path);
      const auto point = file ? FindAppendPoint(*file) : std::nullopt;
      if (!point) {
        unwritable.Add(name,
                       Status::Failed(FileOperation::kWriting, name, session.files.LastFailure()));
        continue;
      }
      append.start = point->start;
      append.tail = point->tail;
    }
    journal.appends.push_back(std::move(append));
  }
  return {};
}

Status NoteRecords(ExchangeSession& session, const std::vector<ImportedFrom>& datafiles,
                   Journal& journal) {
  const std::string path = session.HostFile(kPlayerFileName);
  auto file = PlayerFile::Open(session.files, path);
  Status unwritten = Status::Failed(FileOperation::kWriting, kPlayerFileName);
  if (!file) return unwritten;
  const auto ownIndex = static_cast<std::uint64_t>(session.ownNumber);
  PlayerRecord own;
  if (!file->Read(ownIndex, own)) return unwritten;
  const std::string ownBefore = RecordBytesOf(own);
  bool battled = false;
  for (const ImportedFrom& datafile : datafiles) {
    const auto senderIndex = static_cast<std::uint64_t>(datafile.sender);
    PlayerRecord record;
    if (!file->Read(senderIndex, record)) return unwritten;
    const std::string before = RecordBytesOf(record);
    // The sender's peer slot is as the last of its datafiles left it.
    CopySlotToRecord(session.peerSlots[senderIndex], session.gameDay, record);
    const auto same = std::find_if(journal.records.begin(), journal.records.end(),
                                   [&](const JournalRecord& r) { return r.index == senderIndex; });
    if (same == journal.records.end()) {
      journal.records.push_back({path, senderIndex, before, RecordBytesOf(record)});
    } else {
      same->after = RecordBytesOf(record);
    }
    session.workingRecord = record;
    // Each datafile's battles, in the order they came.
    battled = ApplyBattleOutcomeTo(own, datafile.tally) || battled;
  }
  if (battled) journal.records.push_back({path, ownIndex, ownBefore, RecordBytesOf(own)});
  return {};
}

namespace {

// How much of the appended lines may wait in memory while the journal's
// first part is flushed: about what is read in the time the flush takes.
constexpr std::size_t kHeldWhileBeginning = std::size_t{1} << 20;

// Checks and applies the datafile in one pass, then writes the records and
// the ledger line and deletes it, with the progress lines, all in one
// transaction: a run cut short anywhere is finished or undone by the next
// start, and a datafile refused once part of it is in is undone at once. A
// signal that arrives meanwhile waits for the last step.
ImportResult ImportInOnePass(ExchangeSession& session, const std::string& path,
                             std::string_view typed, ImportLedger& ledger,
                             ImportBookkeeping* bookkeeping) {
  Console& console = session.console;
  const SignalHold hold(console);
  Journal journal;
  journal.kind = JournalKind::kImport;
  journal.name = std::string(typed);
  journal.datafile = path;
  const auto status = session.files.Stat(path);
  if (!status) {
    return Refused(ImportRefusal::kDatafile, {RefusalReason::kUnreadable, 0, Section::kBar});
  }
  journal.datafileIdentity = IdentityOf(*status);
  // A file under a name of a shared folder's stays there for the others;
  // the ledger refuses it from now on.
  journal.keepDatafile = IsFolderDatafileName(NameOf(path));
  // A datafile imported by hand brings its mail for the own number; only a
  // round can tell mail meant for another world with that number.
  const OwnMail ownMail = OwnMail::kTake;
  DatafileReplay replay(session, journal);
  Transaction transaction(session, journal, &replay);
  UnwritableFiles unwritable;
  ChangeGate gate;
  // The journal's first part flushes while the reading goes on; the lines
  // for the files appended to wait in memory until it is on disk.
  ChangeHold appendsHeld([&transaction] { return transaction.AwaitBegun(); }, kHeldWhileBeginning);
  gate.beforeFirstChange = [&](std::int32_t sender) {
    journal.sender = sender;
    if (Status noted = NoteAppendedFiles(session, ownMail, journal, unwritable); !noted.Ok()) {
      return noted;
    }
    return transaction.BeginInBackground();
  };
  gate.mayAppend = [&unwritable](const std::string& name) { return unwritable.Allows(name); };
  gate.hold = &appendsHeld;
  const auto slotsBefore = session.peerSlots;
  const HighWaterMarks marksBefore = session.marks;
  ImportedDatafile imported = CheckAndApplyDatafile(session, path, ledger, ownMail, gate);
  const DatafileCheck& check = imported.check;
  AppliedDatafile& applied = imported.applied;
  journal.sender = check.sender;
  const auto undoAnd = [&](ImportResult result) {
    Status undone = transaction.Undo(applied.staged);
    session.peerSlots = slotsBefore;
    session.marks = marksBefore;
    // A refused datafile changes nothing: one whose application could not
    // be undone is a failure, for the next start to undo.
    if (!undone.Ok() && result.outcome == Outcome::kRefused) return Failed(std::move(undone));
    return result;
  };
  const auto undo = [&](Status failure) { return undoAnd(Failed(std::move(failure))); };
  if (check.refusal.Refused()) return undoAnd(Refused(ImportRefusal::kDatafile, check.refusal));
  if (!applied.failure.Ok()) return undo(unwritable.Explain(applied.failure));

  // What decides what is new next time (the marks, the ledger line, a
  // caller's own count) commits with the change, or nothing does.
  // The garden's new last two lines are the datafile's, once it appended
  // more than one (the first may join a last line the file left open).
  const LastTwoLines* gardenEnd = applied.gardenLines > 2 ? &applied.gardenEnd : nullptr;
  if (Status taken = TakeMarks(session, gardenEnd, &applied.staged); !taken.Ok()) {
    return undo(taken);
  }
  journal.staged = applied.staged;
  auto marks = StageMarks(session);
  if (!marks) {
    return undo(
        Status::Failed(FileOperation::kWriting, kMarksFileName, session.files.LastFailure()));
  }
  journal.staged.push_back(std::move(*marks));
  auto ledgerLine =
      ledger.Stage(session, check.sender, check.contentDigest, check.time, check.date);
  if (!ledgerLine) {
    return undo(
        Status::Failed(FileOperation::kWriting, kLedgerFileName, session.files.LastFailure()));
  }
  journal.staged.push_back(std::move(*ledgerLine));
  if (bookkeeping) {
    if (Status kept = bookkeeping->Stage(journal.staged, applied); !kept.Ok()) return undo(kept);
  }
  if (Status noted = NoteRecords(session, {{check.sender, applied.tally}}, journal); !noted.Ok()) {
    return undo(noted);
  }
  // The appended lines were flushing while the bookkeeping was staged.
  if (Status flushed = applied.appended.Flush(session.files); !flushed.Ok()) {
    return undo(unwritable.Explain(flushed));
  }
  if (Status committed = transaction.Commit(); !committed.Ok()) return undo(committed);

  if (Status placed = transaction.PutStagedInPlace(); !placed.Ok()) return Failed(placed);
  EndProgress(console);

  ShowProgress(console, "`0Importing player " + IntToText(check.sender) + "'s info...");
  if (Status records = transaction.WriteRecords();
      !records.Ok() || !transaction.Changed().empty()) {
    return Failed(Status::Failed(FileOperation::kWriting, kPlayerFileName));
  }
  EndProgress(console);

  ShowProgress(console, journal.keepDatafile ? "`0Leaving the datafile for the exchange folder..."
                                             : "`0Deleting datafile...");
  transaction.DeleteCopies();
  if (Status concluded = transaction.Conclude(); !concluded.Ok()) return Failed(concluded);
  // Imported whole: a datafile that could not be deleted stays where it is,
  // and the ledger refuses it from now on.
  if (!transaction.Undeleted().empty()) return Failed(transaction.Undeleted().front());
  EndProgress(console);
  return {};
}

}  // namespace

ImportResult RunImport(ExchangeSession& session, std::string_view typed,
                       ImportBookkeeping* bookkeeping, std::string_view shownAs) {
  Console& console = session.console;
  const auto lock = EnterWorld(session, Interrupted::kFinishFirst);
  if (!lock) return Refused(ImportRefusal::kHalted);
  const std::string path = ResolvePath(session.files, std::string(typed));
  if (!FileExists(session.files, path)) {
    return Refused(ImportRefusal::kFileMissing);
  }

  console.LineEnd();
  ShowProgress(console, "`0Reading datafile...");
  ImportLedger ledger = ImportLedger::Load(session);
  if (!ledger.Read().Ok()) return Failed(ledger.Read());
  // PLAYER.DAT must be converted before anything of the datafile is applied;
  // the screen shows it at the sender's record step, after what the check
  // says of the datafile.
  auto playerFile = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  if (!playerFile || !playerFile->IsConverted()) {
    const DatafileCheck check = CheckDatafile(session, path, ledger);
    if (check.refusal.Refused()) return Refused(ImportRefusal::kDatafile, check.refusal);
    EndProgress(console);
    ShowProgress(console, "`0Importing player " + IntToText(check.sender) + "'s info...");
    if (!playerFile) {
      return Failed(
          Status::Failed(FileOperation::kOpening, kPlayerFileName, session.files.LastFailure()));
    }
    return Refused(ImportRefusal::kNotConverted);
  }
  playerFile.reset();
  return ImportInOnePass(session, path, shownAs.empty() ? typed : shownAs, ledger, bookkeeping);
}

void ImportCommand(ExchangeSession& session, ImportBookkeeping* bookkeeping) {
  Console& console = session.console;
  console.LineEnd();
  console.LineEnd();
  WriteColourLine(console, "`%Player Datafiles");
  WriteColourLine(console, "`9----------------`7");
  ListDatafiles(session);

  WriteColour(console, "`!Enter filename`8: `7");
  const std::string typed = ReadLineFromConsole(console);
  if (typed.empty()) return;
  ShowImportResult(console, typed, RunImport(session, typed, bookkeeping));
}

void ShowImportResult(Console& console, std::string_view typed, const ImportResult& result) {
  switch (result.outcome) {
    case Outcome::kDone:
      console.LineEnd();
      WriteColourLine(console, "`!Import complete`8: `7" + UpperFileName(typed));
      WaitForKey(console);
      return;
    case Outcome::kRefused: {
      if (result.refusal == ImportRefusal::kHalted) return;
      if (result.refusal == ImportRefusal::kNotConverted) {
        FailProgress(console, kNotConvertedText);
        return;
      }
      if (result.refusal != ImportRefusal::kFileMissing) EndProgress(console);
      const ErrorLines refusal(console);
      console.LineEnd();
      if (result.refusal == ImportRefusal::kFileMissing) {
        WriteColourLine(console, "`$File does not exist`8: `7" + std::string(typed));
      } else {
        WriteColourLine(console, "`$This file cannot be processed.");
        WriteColourLine(console, result.datafile.Text());
      }
      WaitForKey(console);
      return;
    }
    case Outcome::kFailed:
      ShowFailure(console, result.failure);
      return;
  }
}

}  // namespace tavik
