#include "exchange/import_command.h"

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "exchange/import_ledger.h"
#include "exchange/import_passes.h"
#include "hostdata/player_file.h"
#include "platform/name_lookup.h"
#include "textfile/file_exists.h"

namespace tavik {
namespace {

constexpr std::string_view kDatafileBaseName = "tkdata";

bool IsDatafileName(std::string_view name) {
  return SameNameIgnoringCase(name, kDatafileBaseName) ||
         (name.size() > kDatafileBaseName.size() && name[kDatafileBaseName.size()] == '.' &&
          SameNameIgnoringCase(name.substr(0, kDatafileBaseName.size()), kDatafileBaseName));
}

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

// PLAYER.DAT must be converted before anything of the datafile is applied.
// Shows the failure as the sender's record step would and returns false.
bool CheckPlayerFile(ExchangeSession& session, std::int32_t sender) {
  auto file = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  if (file && file->IsConverted()) return true;
  ShowProgressDone(session.console);
  WriteColour(session.console, "`0Importing player " + IntToText(sender) + "'s info...");
  FailProgress(session.console, file ? "`@Your PLAYER.DAT has not been converted for Tavik!"
                                     : "`@Error opening PLAYER.DAT!");
  return false;
}

bool WriteSenderRecord(ExchangeSession& session, std::int32_t sender) {
  auto file = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  const auto record = static_cast<std::uint64_t>(sender);
  if (!file || !file->Read(record, session.workingRecord)) return false;
  CopySlotToRecord(session.peerSlots[record], session.gameDay, session.workingRecord);
  return file->Write(record, session.workingRecord);
}

// Applies a checked datafile, writes the sender's record and the ledger line
// and deletes the datafile, with the progress lines; false, the failure shown
// and waited for, when a step failed. A signal that arrives meanwhile waits
// for the last step: a datafile applied but neither recorded nor deleted
// would be applied a second time by the next import.
bool ApplyRecordAndDelete(ExchangeSession& session, const std::string& path,
                          const std::string& typed, const DatafileCheck& check,
                          ImportLedger& ledger) {
  Console& console = session.console;
  const SignalHold hold(console);
  if (const auto failure = ApplyDatafile(session, path, check.sender)) {
    FailProgress(console, *failure);
    return false;
  }
  ShowProgressDone(console);

  WriteColour(console, "`0Importing player " + IntToText(check.sender) + "'s info...");
  if (!WriteSenderRecord(session, check.sender)) {
    FailProgress(console, "`@Error writing PLAYER.DAT!");
    return false;
  }
  ShowProgressDone(console);
  if (!ledger.Record(session, check.sender, check.digest, check.time, check.date)) {
    ReportOnOwnLine(console, "`@Error writing TAVIKI.DAT!");
  }

  WriteColour(console, "`0Deleting datafile...");
  if (!session.files.Remove(path)) {
    FailProgress(console, "`@Error deleting " + UpperText(typed) + "!");
    return false;
  }
  ShowProgressDone(console);
  return true;
}

}  // namespace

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
  const std::string path = ResolvePath(session.files, typed);
  if (!FileExists(session.files, path)) {
    console.LineEnd();
    WriteColourLine(console, "`$File does not exist`8: `7" + typed);
    WaitForKey(console);
    return;
  }

  console.LineEnd();
  WriteColour(console, "`0Reading datafile...");
  ImportLedger ledger = ImportLedger::Load(session);
  const DatafileCheck check = CheckDatafile(session, path, ledger);
  if (!check.refusal.empty()) {
    ShowProgressDone(console);
    console.LineEnd();
    WriteColourLine(console, "`$This file cannot be processed.");
    WriteColourLine(console, check.refusal);
    WaitForKey(console);
    return;
  }
  if (!CheckPlayerFile(session, check.sender)) return;
  if (!ApplyRecordAndDelete(session, path, typed, check, ledger)) return;
  console.LineEnd();
  WriteColourLine(console, "`!Import complete`8: `7" + UpperText(typed));
  WaitForKey(console);
}

}  // namespace tavik
