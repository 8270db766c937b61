#include "hostdata/convert.h"

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "hostdata/player_file.h"
#include "hostdata/world_lock.h"

namespace tavik {
namespace {

void ShowTwoLines(Console& console, std::string_view first, std::string_view second) {
  console.LineEnd();
  WriteColourLine(console, first);
  WriteColourLine(console, second);
  WaitForKey(console);
}

ConvertResult Refused(ConvertRefusal refusal) { return {Outcome::kRefused, {}, refusal}; }

ConvertResult Failed(FileOperation operation, const FileSystem& files) {
  return {Outcome::kFailed, Status::Failed(operation, kPlayerFileName, files.LastFailure()),
          ConvertRefusal::kNone};
}

// Writes the ten records beside the old file and renames them over it, so the
// own character is never only in memory.
bool WriteTenRecords(HostSession& session, const std::string& path, const PlayerRecord& own) {
  auto replacement = session.files.BeginReplace(path);
  if (!replacement) return false;
  for (int k = 0; k < kPlayerCount; ++k) {
    if (k == session.ownNumber) {
      session.workingRecord = own;
    } else {
      // Not cleared first: a placeholder carries in its other bytes whatever
      // the working record held, as the host game has always seen it.
      CopySlotToRecord(session.peerSlots[k], session.gameDay, session.workingRecord);
    }
    const auto& bytes = session.workingRecord.bytes;
    if (!replacement->Append({reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
      return false;
    }
  }
  return replacement->Commit();
}

}  // namespace

ConvertResult RunConvert(HostSession& session) {
  Console& console = session.console;
  const auto lock = EnterWorld(session, Interrupted::kFinishFirst);
  if (!lock) return Refused(ConvertRefusal::kHalted);
  const std::string path = session.HostFile(kPlayerFileName);
  PlayerRecord own;
  {
    bool sizeUnread = false;
    auto file = PlayerFile::Open(session.files, path, &sizeUnread);
    if (sizeUnread) {
      // The file is there: how much it holds could not be read.
      ShowProgress(console, "`0Reading your character...");
      return Failed(FileOperation::kReading, session.files);
    }
    // A file too short to hold one whole record holds no character either.
    if (!file || file->RecordCount() == 0) return Refused(ConvertRefusal::kNotFound);
    if (file->RecordCount() > 1) return Refused(ConvertRefusal::kTooManyRecords);
    ShowProgress(console, "`0Reading your character...");
    if (!file->Read(0, own)) return Failed(FileOperation::kReading, session.files);
    EndProgress(console);
  }
  ShowProgress(console, "`0Creating new PLAYER.DAT...");
  if (!WriteTenRecords(session, path, own)) return Failed(FileOperation::kWriting, session.files);
  EndProgress(console);
  return {};
}

void ConvertPlayerFile(HostSession& session) {
  Console& console = session.console;
  console.LineEnd();
  console.LineEnd();
  WriteColour(console, "`$Are you sure you wish to convert your PLAYER.DAT?");
  if (!ReadYesNo(console)) return;
  console.LineEnd();

  ShowConvertResult(console, RunConvert(session));
}

void ShowConvertResult(Console& console, const ConvertResult& result) {
  switch (result.outcome) {
    case Outcome::kDone:
      console.LineEnd();
      WriteColourLine(console, "`!Your KEZA game is now setup for a Tavik game.");
      WaitForKey(console);
      return;
    case Outcome::kRefused: {
      if (result.refusal == ConvertRefusal::kHalted) return;
      const ErrorLines refusal(console);
      if (result.refusal == ConvertRefusal::kNotFound) {
        ShowTwoLines(console, "`@PLAYER.DAT not found!",
                     "`0You must start KEZA and create a new character first.");
      } else {
        ShowTwoLines(console, "`@PLAYER.DAT has too many records!",
                     "`0You must reset KEZA and create a new character first.");
      }
      return;
    }
    case Outcome::kFailed:
      ShowFailure(console, result.failure);
      return;
  }
}

}  // namespace tavik
