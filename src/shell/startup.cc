#include "shell/startup.h"

#include "console/text.h"
#include "exchange/journal_recovery.h"
#include "exchange/marks.h"
#include "hostdata/world_lock.h"
#include "shell/settings.h"
#include "textfile/file_exists.h"
#include "textfile/text_reader.h"

namespace tavik {
namespace {

std::int16_t ReadGameDay(Session& session) {
  auto reader = TextReader::Open(session.files, session.HostFile(kTimeFileName));
  if (!reader) return 0;
  std::string line;
  reader->ReadLine(line);
  return TextToInt16(line).value_or(0);
}

}  // namespace

std::optional<WorldLock> StartUp(Session& session, StartUpMode mode) {
  const bool changing = mode == StartUpMode::kChanging;
  for (PeerSlot& slot : session.peerSlots) ResetSlot(slot);
  session.ownNumber = -1;
  session.hostDir = kNoHostDir;
  LoadSettings(session, changing ? MissingSettings::kCreate : MissingSettings::kLeave);
  // Only this run forgets a directory without the game; TAVIK.DAT keeps it.
  if (!FileExists(session.files, session.HostFile(kGameFileName))) session.hostDir = kNoHostDir;
  // A change a cut-short run left behind is finished or undone first, unless
  // another Tavik is at work: then the next command that changes files does
  // it under the lock. The first marks are saved under the lock too. A
  // command that only shows takes no lock and shows the files as they are.
  // A recovery that could not finish lets the lock go: the command then
  // takes it again and is refused by the recovery it runs.
  auto lock = changing ? WorldLock::TakeIfFree(session) : std::nullopt;
  if (lock && !RecoverInterrupted(session)) lock.reset();
  if (lock) lock->KeepForCommands();
  if (!session.HostDirSet()) return lock;
  // Nothing is on the screen yet: a failed save here is silent, and the next
  // save reports it.
  if (!LoadMarks(session).Ok() && changing) (void)RenewMarks(session);
  session.gameDay = ReadGameDay(session);
  return lock;
}

}  // namespace tavik
