#include "shell/startup.h"

#include <utility>

#include "console/text.h"
#include "exchange/journal_recovery.h"
#include "exchange/marks.h"
#include "hostdata/world_lock.h"
#include "shell/settings.h"
#include "textfile/file_exists.h"
#include "textfile/present_file.h"
#include "textfile/text_reader.h"

namespace tavik {
namespace {

// The game day from TIME.DAT: 0 when it is missing.
Status ReadGameDay(Session& session) {
  PresentFile<TextReader> opened =
      OpenTextIfPresent(session.files, session.HostFile(kTimeFileName), kTimeFileName);
  session.gameDay = 0;
  if (!opened.file) return opened.status;
  std::string line;
  opened.file->ReadLine(line);
  if (opened.file->Failed()) {
    return Status::Failed(FileOperation::kReading, kTimeFileName, session.files.LastFailure());
  }
  session.gameDay = TextToInt16(line).value_or(0);
  return {};
}

}  // namespace

std::optional<WorldLock> StartUp(Session& session, StartUpMode mode) {
  const bool changing = mode == StartUpMode::kChanging;
  for (PeerSlot& slot : session.peerSlots) ResetSlot(slot);
  session.ownNumber = -1;
  session.hostDir = kNoHostDir;
  session.absentHostDir.reset();
  // Settings that cannot be read leave nothing to go on: not even a
  // leftover change is looked at without its game directory.
  session.unreadableSettings =
      LoadSettings(session, changing ? MissingSettings::kCreate : MissingSettings::kLeave);
  if (!session.unreadableSettings.Ok()) return std::nullopt;
  // Only this run forgets a directory without the game; TAVIK.DAT keeps it,
  // and the guards name it.
  if (session.HostDirSet() && !FileExists(session.files, session.HostFile(kGameFileName))) {
    session.absentHostDir = std::exchange(session.hostDir, std::string(kNoHostDir));
  }
  // A change a cut-short run left behind is finished or undone first, unless
  // another Tavik is at work: then the next command that changes files does
  // it under the lock. The first marks are saved under the lock too. A
  // command that only shows takes no lock and shows the files as they are.
  // A recovery that could not finish lets the lock go: the command then
  // takes it again and is refused by the recovery it runs.
  auto lock = changing ? WorldLock::TakeIfFree(session) : std::nullopt;
  if (lock && !RecoverInterrupted(session)) {
    lock.reset();
    session.recoveryStopped = true;
  }
  if (lock) lock->KeepForCommands();
  if (!session.HostDirSet()) return lock;
  // Nothing is on the screen yet: a failed save here is silent, and the next
  // save reports it. Marks that are there but cannot be read are kept, and
  // so is the trouble, for the commands that need them to show.
  const StateLoad marks = LoadMarks(session);
  if (marks.missing && changing) (void)RenewMarks(session);
  session.unreadableState = marks.status;
  const Status day = ReadGameDay(session);
  if (session.unreadableState.Ok()) session.unreadableState = day;
  return lock;
}

}  // namespace tavik
