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

// The files the datafile appends to, as they stand before: the journal's
// first part. A file that is there but cannot be written fails here, before
// anything has changed.
Status NoteAppendedFiles(ExchangeSession& session, const DatafileCheck& check, Journal& journal) {
  std::vector<std::string> names;
  if (check.ownMail) names.push_back(MailFileName(session.ownNumber));
  for (const Section section : check.sections) {
    if (section != Section::kNews && section != Section::kGarden) continue;
    const std::string name(FileOf(section));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  for (const std::string& name : names) {
    JournalAppend append{session.HostFile(name), false, 0, {}};
    if (!session.files.Stat(append.path)) {
      append.created = true;
    } else {
      auto file = session.files.OpenForUpdate(append.path);
      const auto point = file ? FindAppendPoint(*file) : std::nullopt;
      if (!point) return Status::Failed(FileOperation::kWriting, name, session.files.LastFailure());
      append.start = point->start;
      append.tail = point->tail;
    }
    journal.appends.push_back(std::move(append));
  }
  return {};
}

// The sender's record and, when the mail reported a battle, the own record,
// each before and after.
Status NoteRecords(ExchangeSession& session, std::int32_t sender, const BattleTally& tally,
                   Journal& journal) {
  const std::string path = session.HostFile(kPlayerFileName);
  auto file = PlayerFile::Open(session.files, path);
  Status unwritten = Status::Failed(FileOperation::kWriting, kPlayerFileName);
  if (!file) return unwritten;
  const auto senderIndex = static_cast<std::uint64_t>(sender);
  PlayerRecord record;
  if (!file->Read(senderIndex, record)) return unwritten;
  const std::string before = RecordBytesOf(record);
  CopySlotToRecord(session.peerSlots[senderIndex], session.gameDay, record);
  journal.records.push_back({path, senderIndex, before, RecordBytesOf(record)});
  session.workingRecord = record;

  const auto ownIndex = static_cast<std::uint64_t>(session.ownNumber);
  PlayerRecord own;
  if (!file->Read(ownIndex, own)) return unwritten;
  const std::string ownBefore = RecordBytesOf(own);
  if (ApplyBattleOutcomeTo(own, tally)) {
    journal.records.push_back({path, ownIndex, ownBefore, RecordBytesOf(own)});
  }
  return {};
}

// Applies a checked datafile, writes the records and the ledger line and
// deletes the datafile, with the progress lines, all in one transaction: a
// run cut short anywhere is finished or undone by the next start. A signal
// that arrives meanwhile waits for the last step.
ImportResult ApplyRecordAndDelete(ExchangeSession& session, const std::string& path,
                                  std::string_view typed, const DatafileCheck& check,
                                  ImportLedger& ledger, ImportBookkeeping* bookkeeping) {
  Console& console = session.console;
  const SignalHold hold(console);
  Journal journal;
  journal.kind = JournalKind::kImport;
  journal.name = std::string(typed);
  journal.datafile = path;
  journal.datafileDigest = check.digest;
  journal.sender = check.sender;
  // A file under a name of a shared folder's stays there for the others;
  // the ledger refuses it from now on.
  journal.keepDatafile = IsFolderDatafileName(path.substr(path.rfind('/') + 1));
  // Mail its sender meant for another world with the own number stays out.
  const OwnMail ownMail =
      bookkeeping && !bookkeeping->TakesOwnMail() ? OwnMail::kLeave : OwnMail::kTake;
  DatafileCheck noted = check;
  if (ownMail == OwnMail::kLeave) noted.ownMail = false;
  if (Status appends = NoteAppendedFiles(session, noted, journal); !appends.Ok()) {
    return Failed(appends);
  }
  DatafileReplay replay(session, journal);
  Transaction transaction(session, journal, &replay);
  if (Status begun = transaction.Begin(); !begun.Ok()) return Failed(begun);

  if (bookkeeping) bookkeeping->BeforeApply(check);
  const PeerSlot slotBefore = session.peerSlots[static_cast<std::size_t>(check.sender)];
  const HighWaterMarks marksBefore = session.marks;
  AppliedDatafile applied = ApplyDatafile(session, path, check.sender, ownMail);
  const auto undo = [&](Status failure) {
    (void)transaction.Undo(applied.staged);
    session.peerSlots[static_cast<std::size_t>(check.sender)] = slotBefore;
    session.marks = marksBefore;
    return Failed(std::move(failure));
  };
  if (!applied.failure.Ok()) return undo(applied.failure);

  // What decides what is new next time (the marks, the ledger line, a
  // caller's own count) commits with the change, or nothing does.
  if (Status taken = TakeMarks(session, nullptr, &applied.staged); !taken.Ok()) return undo(taken);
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
    if (Status kept = bookkeeping->Stage(journal.staged); !kept.Ok()) return undo(kept);
  }
  if (Status noted = NoteRecords(session, check.sender, applied.tally, journal); !noted.Ok()) {
    return undo(noted);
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
  const DatafileCheck check = CheckDatafile(session, path, ledger);
  if (check.refusal.Refused()) {
    return Refused(ImportRefusal::kDatafile, check.refusal);
  }
  // PLAYER.DAT must be converted before anything of the datafile is applied;
  // the screen shows it at the sender's record step.
  auto playerFile = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  if (!playerFile || !playerFile->IsConverted()) {
    EndProgress(console);
    ShowProgress(console, "`0Importing player " + IntToText(check.sender) + "'s info...");
    if (!playerFile) {
      return Failed(
          Status::Failed(FileOperation::kOpening, kPlayerFileName, session.files.LastFailure()));
    }
    return Refused(ImportRefusal::kNotConverted);
  }
  playerFile.reset();
  return ApplyRecordAndDelete(session, path, shownAs.empty() ? typed : shownAs, check, ledger,
                              bookkeeping);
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
