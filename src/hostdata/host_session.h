// The program-wide state that the host-data commands work on: the console
// and file system, the clock, the settings, the game day, the peer slots and the one
// in-memory player record. Higher layers extend it with their own state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "hostdata/host_files.h"
#include "hostdata/peer_slots.h"
#include "hostdata/player_record.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace tavik {

inline constexpr std::string_view kNoHostDir = "NONE";

struct HostSession {
  HostSession(Console& console, FileSystem& files, Clock& clock)
      : console(console), files(files), clock(clock) {}
  virtual ~HostSession() = default;

  Console& console;
  FileSystem& files;
  Clock& clock;  // the datafile header's time, and the lock's waits

  std::int16_t ownNumber = -1;  // negative: no player number set
  std::string hostDir{kNoHostDir};
  std::int16_t gameDay = 0;
  // What start-up found there but could not read: TAVIK.DAT, on which every
  // command depends, and TAVIKL.DAT or TIME.DAT, on which C, I and E and
  // quit's save of the marks depend. Nothing that depends on such a file
  // runs, so it is never written over with defaults.
  Status unreadableSettings;
  Status unreadableState;
  // A command of this run holds the world lock, so the commands it runs in
  // turn (an exchange round's export and imports) hold it already.
  bool worldLocked = false;
  // The lock is held by the start-up for the commands of this run, and no
  // command is in it now: the next one enters it as if it took it.
  bool worldIdle = false;
  // The start-up finished or undid what a cut-short run left behind under
  // the lock held now, and no command has entered it since.
  bool worldRecovered = false;
  // This world's identity, once a command of this run has claimed the game.
  std::string world;
  // The start-up's recovery found what it could not finish or undo (a
  // damaged journal) and has said so: the command of this run stops there.
  bool recoveryStopped = false;
  PeerSlots peerSlots{};
  PlayerRecord workingRecord{};

  // Run under the world lock before a command that changes host files: the
  // exchange layer finishes or undoes a change a cut-short run left behind.
  // False when the command must not run; the screen has said why.
  virtual bool RecoverInterrupted() { return true; }

  bool OwnNumberSet() const { return ownNumber >= 0; }
  // "NONE", in any letter case, means no host directory.
  bool HostDirSet() const;
  // The path of a host file named in lower case, found whatever its case on disk.
  std::string HostFile(std::string_view name) const;
  // A working-directory file, found the same way.
  std::string WorkFile(std::string_view name) const;
};

// The name of player n's mailbox, MAILn.DAT, in lower case.
std::string MailFileName(std::int32_t player);

}  // namespace tavik
