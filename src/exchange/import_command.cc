#include "exchange/import_command.h"

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "exchange/exchange_folder.h"
#include "exchange/import_ledger.h"
#include "exchange/import_passes.h"
#include "exchange/news_count.h"
#include "exchange/shared_files.h"
#include "hostdata/host_files.h"
#include "hostdata/player_file.h"
#include "platform/name_lookup.h"
#include "textfile/file_exists.h"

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

void ShowProgressDone(Console& console) {
  console.Write("Done");
  console.LineEnd();
}

// Opening, reading or writing, a failure of the sender's record shows as a
// failed write of PLAYER.DAT.
Status WriteSenderRecord(ExchangeSession& session, std::int32_t sender) {
  auto file = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  const auto record = static_cast<std::uint64_t>(sender);
  if (file && file->Read(record, session.workingRecord)) {
    CopySlotToRecord(session.peerSlots[record], session.gameDay, session.workingRecord);
    if (file->Write(record, session.workingRecord)) return {};
  }
  return Status::Failed(FileOperation::kWriting, kPlayerFileName);
}

// Adds the news lines the import appended to TAVIKN.DAT, so that an
// exchange round does not send them back out.
Status RecordImportedNews(ExchangeSession& session, std::optional<std::size_t> before) {
  const auto after = CountNewsLines(session.files, session.HostFile(kNewsFile));
  if (!before || !after) return {};
  const std::string path = session.WorkFile(kNewsCountFileName);
  const auto count =
      CountAfterImport(LoadNewsCount(session.files, path), session.gameDay, *before, *after);
  if (!count) return {};
  return SaveNewsCount(session.files, path, *count);
}

ImportResult Failed(Status failure) {
  return {Outcome::kFailed, std::move(failure), ImportRefusal::kNone, {}};
}

ImportResult Refused(ImportRefusal refusal, DatafileRefusal datafile = {}) {
  return {Outcome::kRefused, {}, refusal, datafile};
}

// Applies a checked datafile, writes the sender's record and the ledger line
// and deletes the datafile, with the progress lines. A signal that arrives
// meanwhile waits for the last step: a datafile applied but neither
// recorded nor deleted would be applied a second time by the next import.
ImportResult ApplyRecordAndDelete(ExchangeSession& session, const std::string& path,
                                  std::string_view typed, const DatafileCheck& check,
                                  ImportLedger& ledger) {
  Console& console = session.console;
  const SignalHold hold(console);
  const std::string newsPath = session.HostFile(kNewsFile);
  const auto newsBefore = CountNewsLines(session.files, newsPath);
  const AppliedDatafile applied = ApplyDatafile(session, path, check.sender);
  if (!applied.marksSaved.Ok()) ReportFailureOnOwnLine(console, applied.marksSaved);
  if (!applied.failure.Ok()) return Failed(applied.failure);
  if (Status counted = RecordImportedNews(session, newsBefore); !counted.Ok()) {
    ReportFailureOnOwnLine(console, counted);
  }
  ShowProgressDone(console);

  WriteColour(console, "`0Importing player " + IntToText(check.sender) + "'s info...");
  if (Status written = WriteSenderRecord(session, check.sender); !written.Ok()) {
    return Failed(std::move(written));
  }
  ShowProgressDone(console);
  if (!ledger.Record(session, check.sender, check.digest, check.time, check.date)) {
    ReportFailureOnOwnLine(console, Status::Failed(FileOperation::kWriting, kLedgerFileName));
  }

  WriteColour(console, "`0Deleting datafile...");
  if (!session.files.Remove(path)) return Failed(Status::Failed(FileOperation::kDeleting, typed));
  ShowProgressDone(console);
  return {};
}

}  // namespace

ImportResult RunImport(ExchangeSession& session, std::string_view typed) {
  Console& console = session.console;
  const std::string path = ResolvePath(session.files, std::string(typed));
  if (!FileExists(session.files, path)) {
    return Refused(ImportRefusal::kFileMissing);
  }

  console.LineEnd();
  WriteColour(console, "`0Reading datafile...");
  ImportLedger ledger = ImportLedger::Load(session);
  const DatafileCheck check = CheckDatafile(session, path, ledger);
  if (check.refusal.Refused()) {
    return Refused(ImportRefusal::kDatafile, check.refusal);
  }
  // PLAYER.DAT must be converted before anything of the datafile is applied;
  // the screen shows it at the sender's record step.
  auto playerFile = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  if (!playerFile || !playerFile->IsConverted()) {
    ShowProgressDone(console);
    WriteColour(console, "`0Importing player " + IntToText(check.sender) + "'s info...");
    if (!playerFile) return Failed(Status::Failed(FileOperation::kOpening, kPlayerFileName));
    return Refused(ImportRefusal::kNotConverted);
  }
  playerFile.reset();
  return ApplyRecordAndDelete(session, path, typed, check, ledger);
}

void ImportCommand(ExchangeSession& session) {
  Console& console = session.console;
  console.LineEnd();
  console.LineEnd();
  WriteColourLine(console, "`%Player Datafiles");
  WriteColourLine(console, "`9----------------`7");
  ListDatafiles(session);

  WriteColour(console, "`!Enter filename`8: `7");
  const std::string typed = ReadLineFromConsole(console);
  if (typed.empty()) return;
  ShowImportResult(console, typed, RunImport(session, typed));
}

void ShowImportResult(Console& console, std::string_view typed, const ImportResult& result) {
  switch (result.outcome) {
    case Outcome::kDone:
      console.LineEnd();
      WriteColourLine(console, "`!Import complete`8: `7" + UpperText(typed));
      WaitForKey(console);
      return;
    case Outcome::kRefused: {
      if (result.refusal == ImportRefusal::kNotConverted) {
        FailProgress(console, kNotConvertedText);
        return;
      }
      if (result.refusal != ImportRefusal::kFileMissing) ShowProgressDone(console);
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
