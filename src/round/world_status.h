// What `tavik status` shows: this world and, with the exchange folder, each
// participant in it, gathered from the files Tavik already holds. Nothing is
// written and no lock is taken, so another Tavik at work is never waited
// for; what it is changing at that moment may show half done (a journal in
// progress).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/exchange_session.h"
#include "platform/status.h"
#include "round/exchange_folder.h"
#include "round/folder_scan.h"
#include "round/round_state.h"

namespace tavik {

// Longer than this without seeing the own datafiles, a participant needs the
// user's attention.
inline constexpr std::int64_t kDaySeconds = std::int64_t{24} * 60 * 60;
inline constexpr std::int64_t kUnseenSeconds = 7 * kDaySeconds;

struct SizedFile {
  std::string name;
  std::uint64_t size = 0;
  bool operator==(const SizedFile&) const = default;
};

enum class JournalShown {
  kNone,
  kImport,   // an import in progress, or cut short: the next command finishes or undoes it
  kExport,   // the same for an export
  kRound,    // the same for an exchange round
  kSent,     // mail that was sent but could not be deleted; the next export tries again
  kDamaged,  // a journal that cannot be read: convert, import and export stop on it
};

struct OwnStatus {
  int number = -1;        // negative: not set
  std::string character;  // empty: not known
  std::string gameDir;    // "NONE": not set
  int gameDay = 0;
  std::string world;  // empty: the game has no identity yet
  JournalShown journal = JournalShown::kNone;
  std::string journalName;            // kImport: the datafile being imported
  std::vector<SizedFile> sentMail;    // kSent: the mail not deleted yet
  std::optional<SizedFile> datafile;  // a TKDATA.OUT waiting to be sent
  std::vector<SizedFile> mail;        // MAILn.DAT for the other players
};

// Whether a participant's newest datafile says they have imported the own
// newest one.
enum class Seen {
  kNothing,  // there is no own datafile in the folder to see
  kUnknown,  // none of theirs says (exported by hand, or by an older Tavik)
  kNewest,
  kOlder,  // an older one, or none
};

struct ParticipantStatus {
  int number = 0;
  bool own = false;
  std::string character;  // empty: not known
  std::string world;      // the world the round knows for the number, or the newest names
  // Every world that datafiles of this number name; more than one: the number
  // is used twice.
  std::vector<std::string> worlds;
  std::optional<FolderFile> newest;  // their newest datafile in the folder
  int waiting = 0;                   // theirs not imported yet, refused ones not counted
  std::vector<std::string> refused;  // theirs the round refused, as they still are
  Seen seen = Seen::kUnknown;
  std::string seenName;  // the own datafile they say they have imported last
  // The time of the oldest own datafile in the folder they have not seen yet.
  std::optional<std::int64_t> unseenSince;
  bool stale = false;  // unseenSince more than kUnseenSeconds ago
};

struct FolderStatus {
  std::string path;
  std::vector<ParticipantStatus> participants;  // by number
  int freeNames = 0;                            // for the own datafiles; 0 without a number
};

struct WorldStatus {
  std::int64_t now = 0;
  OwnStatus own;
  std::optional<FolderStatus> folder;
  // Files that are there but cannot be read; what they would have told is
  // left out.
  std::vector<Status> unread;
  bool folderUnlisted = false;  // the folder was given but cannot be listed
};

// The folder's rows from one scan and the round's own account.
FolderStatus AssessFolder(const FolderScan& scan, const RoundState& round, int ownNumber,
                          const std::string& ownWorld, const std::string& ownCharacter,
                          std::int64_t now);

// Reads everything, with the folder when one is given.
WorldStatus ReadWorldStatus(ExchangeSession& session, const std::optional<std::string>& folder);

// What needs the user, one sentence each: a pending or damaged journal, a
// number used twice, a participant who has not seen the own datafiles for
// more than a week.
std::vector<std::string> NeedsOfUser(const WorldStatus& status);

}  // namespace tavik
