/*
 * Gathers what the status shows and judges it. ReadWorldStatus collects the journal, the game's
 * files and the round's state in one WorldStatus; when the world identity or the round state fails
 * to load, that is noted in `unread` and the rest goes on. AssessFolder then works from the scan
 * and the round state alone and builds the participants' rows: CountWaiting looks at what this
 * world has yet to import from them, JudgeSeen at what they have yet to import from it.
 * NeedsOfUser finally turns the finished status into sentences. The datafile lists hold pointers
 * into the scan, so the scan must outlive them.
 */
#include "round/world_status.h"

#include <algorithm>

#include "console/text.h"
#include "datafile/datafile_format.h"
#include "hostdata/player_file.h"
#include "hostdata/world_identity.h"
#include "journal/transaction.h"
#include "platform/name_lookup.h"
#include "round/exchange_folder.h"

namespace tavik {
namespace {

using Datafiles = std::vector<const FolderDatafile*>;

// The place of the datafile's name in its player's sequence, or -1 for a name outside it, which
// sorts before all others and never counts as later than an import.
int IndexOf(const FolderDatafile& datafile) {
  return PublishedIndex(datafile.name, datafile.player).value_or(-1);
}

// A player's datafiles in the order they were published: by modification
// time, then by name, as the round takes the newest.
Datafiles InPublishOrder(const FolderScan& scan, int player) {
  Datafiles files;
  for (const FolderDatafile& datafile : scan.datafiles) {
    if (datafile.player == player) files.push_back(&datafile);
  }
  std::sort(files.begin(), files.end(), [](const FolderDatafile* a, const FolderDatafile* b) {
    // Two files can carry the same modification time, so the index decides between them; otherwise
    // which one is newest would be left to the sort.
    if (a->modified != b->modified) return a->modified < b->modified;
    return IndexOf(*a) < IndexOf(*b);
  });
  return files;
}

// Where a datafile a header or the round names stands among `files`; the
// names are compared as the folder's lookups do, without regard to case.
std::optional<std::size_t> PositionOf(const Datafiles& files, std::string_view name) {
  // An empty name means that nothing was named, which is not worth a search.
  if (name.empty()) return std::nullopt;
  const auto found = std::find_if(files.begin(), files.end(), [name](const FolderDatafile* file) {
    return SameNameIgnoringCase(file->name, name);
  });
  if (found == files.end()) return std::nullopt;
  return static_cast<std::size_t>(found - files.begin());
}

bool IsRefused(const RoundState& round, const FolderDatafile& datafile) {
  return std::any_of(round.refused.begin(), round.refused.end(),
                     [&datafile](const RefusedDatafile& refused) {
                       // All three must agree: a file replaced under a refused name, with another
                       // size or time, is no longer the refused one and can count as waiting.
                       return refused.name == datafile.name && refused.size == datafile.size &&
                              refused.modified == datafile.modified;
                     });
}

// The newest of `files` that has what `has` asks for.
template <typename Has>
const FolderDatafile* NewestWith(const Datafiles& files, const Has& has) {
  // The lists run from oldest to newest, so the search starts at the back; null means that none
  // fits.
  const auto found = std::find_if(files.rbegin(), files.rend(),
                                  [&has](const FolderDatafile* file) { return has(*file); });
  return found == files.rend() ? nullptr : *found;
}

// The newest datafile may carry no stats, so the name comes from the newest that does, out of its
// first line.
std::string CharacterOf(const Datafiles& files) {
  const FolderDatafile* with =
      NewestWith(files, [](const FolderDatafile& file) { return file.stats.has_value(); });
  return with ? (*with->stats)[0] : std::string();
}

// Keeps the order of first mention without duplicates. AssessFolder relies on it: the first entry
// becomes the row's world, and a second one means that the number is used twice.
void AddWorld(std::vector<std::string>& worlds, const std::string& world) {
  if (!world.empty() && std::find(worlds.begin(), worlds.end(), world) == worlds.end()) {
    worlds.push_back(world);
  }
}

// How many of theirs wait: those after the newest this world imported. One
// the round named as imported that has gone from the folder is placed by
// its name, as names are given out in order.
void CountWaiting(const Datafiles& theirs, const RoundState& round, int player,
                  ParticipantStatus& row) {
  const std::string& imported = round.players[static_cast<std::size_t>(player)].newest;
  const auto at = PositionOf(theirs, imported);
  // Used only when the imported file is not in the folder. A name that gives no index becomes -1,
  // so every datafile with an index then counts.
  const int importedIndex = PublishedIndex(imported, player).value_or(-1);
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    const FolderDatafile& datafile = *theirs[i];
    // Refusal is tested first, so a refused file is listed but not counted. With indexes 3, 4 and
    // 5 and 4 imported, only 5 waits; if 4 has gone and 5 and 6 are there, both do.
    if (IsRefused(round, datafile)) {
      row.refused.push_back(datafile.name);
    } else if (at ? i > *at : IndexOf(datafile) > importedIndex) {
      ++row.waiting;
    }
  }
}

// What their newest datafile from a round says they have seen of `mine`.
// A participant with nothing in the folder has seen nothing of it.
void JudgeSeen(const Datafiles& theirs, const Datafiles& mine, int ownNumber, std::int64_t now,
               ParticipantStatus& row) {
  if (mine.empty()) {
    row.seen = Seen::kNothing;
    return;
  }
  const FolderDatafile* told =
      NewestWith(theirs, [](const FolderDatafile& file) { return !file.header.world.empty(); });
  // With no datafiles of theirs at all, this is skipped: seenName stays empty, no position is
  // found, and everything of `mine` counts as unseen.
  if (told == nullptr && !theirs.empty()) {
    row.seen = Seen::kUnknown;
    return;
  }
  // The header lists what was seen by player number. `mine` is not empty here, so ownNumber is the
  // player of at least one datafile.
  if (told != nullptr) row.seenName = told->header.seen[static_cast<std::size_t>(ownNumber)];
  // One they have seen that is no longer in the folder was deleted as old.
  const auto at = PositionOf(mine, row.seenName);
  // With three own datafiles and the second one seen, `at` is 1 and the third, index 2, is the
  // first unseen. With no position found, counting starts at the oldest still in the folder.
  const std::size_t firstUnseen = at ? *at + 1 : 0;
  if (firstUnseen >= mine.size()) {
    row.seen = Seen::kNewest;
    return;
  }
  row.seen = Seen::kOlder;
  row.unseenSince = mine[firstUnseen]->modified;
  // Strictly more than the limit: at exactly 604800 seconds, seven days, the participant is not
  // stale yet.
  row.stale = now - *row.unseenSince > kUnseenSeconds;
}

// Marks each used name by its index and counts what is left, so two entries with the same index
// take up only one name. Without a valid own number there are no names to give, hence 0.
int FreeNames(const FolderScan& scan, int ownNumber) {
  if (ownNumber < 0 || ownNumber >= kPlayerCount) return 0;
  std::vector<bool> taken(kPublishedNames, false);
  for (const std::string& name : scan.names) {
    if (const auto index = PublishedIndex(name, ownNumber)) {
      taken[static_cast<std::size_t>(*index)] = true;
    }
  }
  return static_cast<int>(std::count(taken.begin(), taken.end(), false));
}

// The own character from PLAYER.DAT: the own record once converted, the one
// character before. Empty when it cannot be read.
std::string OwnCharacter(ExchangeSession& session) {
  auto file = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  if (!file) return {};
  std::uint64_t record = 0;
  // A converted file is read at the own number. Otherwise only a file with exactly one record will
  // do, as record 0; with several, nothing tells which is the own one, and the name stays empty.
  if (file->IsConverted() && session.ownNumber >= 0 && session.ownNumber < kPlayerCount) {
    record = static_cast<std::uint64_t>(session.ownNumber);
  } else if (file->RecordCount() != 1) {
    return {};
  }
  PlayerRecord own;
  if (!file->Read(record, own)) return {};
  return StatsLinesOf(own)[0];
}

std::string LastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Translates the journal into the state shown. Without a journal `own` keeps its default, kNone;
// only an import adds a name, and only sent mail adds files.
void ReadJournalStatus(ExchangeSession& session, OwnStatus& own) {
  const JournalRead read = ReadJournal(session.files, JournalPath(session));
  switch (read.state) {
    case JournalState::kNone:
      return;
    case JournalState::kDamaged:
      own.journal = JournalShown::kDamaged;
      return;
    case JournalState::kFound:
      break;
  }
  switch (read.journal.kind) {
    case JournalKind::kImport:
      own.journal = JournalShown::kImport;
      own.journalName = read.journal.name;
      return;
    case JournalKind::kExport:
      own.journal = JournalShown::kExport;
      return;
    case JournalKind::kRound:
      own.journal = JournalShown::kRound;
      return;
    case JournalKind::kSent:
      break;
  }
  own.journal = JournalShown::kSent;
  for (const JournalMail& mail : read.journal.sent) {
    // Path and case are dropped to match what RegularFile makes of the same file, since
    // MailWaiting compares the two for equality.
    own.sentMail.push_back({UpperText(LastComponent(mail.path)), mail.size});
  }
}

// Nothing when the path cannot be examined or is not a regular file, such as a directory; callers
// treat these alike as no file.
std::optional<SizedFile> RegularFile(FileSystem& files, const std::string& path,
                                     std::string_view name) {
  const auto status = files.Stat(path);
  if (!status || !status->regular) return std::nullopt;
  return SizedFile{UpperText(name), status->size};
}

// MAILn.DAT for each other player, leaving out what a "sent" journal says
// was sent already and is still as it was sent.
std::vector<SizedFile> MailWaiting(ExchangeSession& session, const OwnStatus& own) {
  std::vector<SizedFile> mail;
  for (int player = 0; player < kPlayerCount; ++player) {
    if (player == session.ownNumber) continue;
    const std::string name = MailFileName(player);
    const auto file = RegularFile(session.files, session.HostFile(name), name);
    if (!file) continue;
    // Name and size must both match. Mail that has since grown from 100 to 140 bytes is no longer
    // what was sent, and shows as waiting again.
    if (std::find(own.sentMail.begin(), own.sentMail.end(), *file) != own.sentMail.end()) continue;
    mail.push_back(*file);
  }
  return mail;
}

}  // namespace

FolderStatus AssessFolder(const FolderScan& scan, const RoundState& round, int ownNumber,
                          const std::string& ownWorld, const std::string& ownCharacter,
                          std::int64_t now) {
  FolderStatus folder;
  folder.freeNames = FreeNames(scan, ownNumber);
  const Datafiles mine = InPublishOrder(scan, ownNumber);
  for (int player = 0; player < kPlayerCount; ++player) {
    const Datafiles theirs = InPublishOrder(scan, player);
    const RoundPlayer& known = round.players[static_cast<std::size_t>(player)];
    const bool own = player == ownNumber;
    // The own row always stays; another player's is left out only if the folder has nothing of
    // theirs and the round's record for them is still at its defaults.
    if (!own && theirs.empty() && known == RoundPlayer{}) continue;
    ParticipantStatus row;
    row.number = player;
    row.own = own;
    // The world the round trusts the number to comes first: for the own
    // number this world, for another the first to publish it.
    AddWorld(row.worlds, own ? ownWorld : known.world);
    for (const FolderDatafile* datafile : theirs) AddWorld(row.worlds, datafile->header.world);
    if (!row.worlds.empty()) row.world = row.worlds.front();
    if (!theirs.empty()) row.newest = FolderFile{theirs.back()->name, theirs.back()->modified};
    // PLAYER.DAT is preferred for the own name; the own published datafiles stand in when it gave
    // none.
    row.character = own && !ownCharacter.empty() ? ownCharacter : CharacterOf(theirs);
    if (!own) {
      CountWaiting(theirs, round, player, row);
      JudgeSeen(theirs, mine, ownNumber, now, row);
    }
    folder.participants.push_back(std::move(row));
  }
  return folder;
}

WorldStatus ReadWorldStatus(ExchangeSession& session, const std::optional<std::string>& folder) {
  WorldStatus status;
  status.now = session.clock.EpochSeconds();
  OwnStatus& own = status.own;
  own.number = session.ownNumber;
  own.gameDir = session.hostDir;
  own.gameDay = session.gameDay;
  // Must come before MailWaiting, which leaves out the sent mail noted here; the other way round,
  // that mail would be listed twice.
  ReadJournalStatus(session, own);
  own.datafile = RegularFile(session.files, session.WorkFile(kDatafileName), kDatafileName);
  // These files lie in the game directory; without one, world, character and mail stay empty, and
  // that is no failure.
  if (session.HostDirSet()) {
    const LoadedWorldIdentity identity = LoadWorldIdentity(session);
    if (!identity.status.Ok()) status.unread.push_back(identity.status);
    if (identity.identity) own.world = identity.identity->world;
    own.character = OwnCharacter(session);
    own.mail = MailWaiting(session, own);
  }
  if (!folder) return status;
  const LoadedRoundState round =
      LoadRoundState(session.files, session.WorkFile(kRoundStateFileName));
  // The folder is assessed even so, with whatever state the load returned.
  if (!round.status.Ok()) status.unread.push_back(round.status);
  const auto scan = ScanFolder(session.files, *folder);
  if (!scan) {
    // `folder` stays empty while this flag is set, so the views show no rows and RunStatus reports
    // the failure.
    status.folderUnlisted = true;
    return status;
  }
  status.folder =
      AssessFolder(*scan, round.state, own.number, own.world, own.character, status.now);
  status.folder->path = *folder;
  return status;
}

std::vector<std::string> NeedsOfUser(const WorldStatus& status) {
  std::vector<std::string> needs;
  switch (status.own.journal) {
    case JournalShown::kImport:
    case JournalShown::kExport:
    case JournalShown::kRound: {
      std::string what = status.own.journal == JournalShown::kImport   ? "An import"
                         : status.own.journal == JournalShown::kExport ? "An export"
                                                                       : "An exchange round";
      what.append(
          " is in progress or was cut short: the next command that changes files finishes or "
          "undoes it.");
      needs.push_back(std::move(what));
      break;
    }
    case JournalShown::kDamaged:
      needs.push_back(
          "The journal TAVIKJ.DAT cannot be read: convert, import and export stop until it is "
          "moved away.");
      break;
    case JournalShown::kNone:
    // Sent mail asks nothing of the user: the next export tries the deletion again.
    case JournalShown::kSent:
      break;
  }
  if (!status.folder) return needs;
  for (const ParticipantStatus& row : status.folder->participants) {
    // The own row is checked too, so another world publishing under this world's number is
    // reported.
    if (row.worlds.size() > 1) {
      std::string worlds;
      for (const std::string& world : row.worlds) {
        worlds += (worlds.empty() ? "" : ", ") + ShortWorld(world);
      }
      needs.push_back("Player " + std::to_string(row.number) +
                      "'s number is used by more than one world: " + worlds + ".");
    }
    if (row.stale) {
      // JudgeSeen sets `stale` only after unseenSince, so the value is there. Rounding down gives
      // at least 7, since stale means more than seven days; the plural therefore always fits.
      const std::int64_t days = (status.now - *row.unseenSince) / kDaySeconds;
      needs.push_back("Player " + std::to_string(row.number) + " has not seen your datafiles for " +
                      std::to_string(days) + " days.");
    }
  }
  return needs;
}

}  // namespace tavik
