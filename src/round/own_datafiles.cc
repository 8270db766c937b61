/*
 * Picks the own player's datafiles out of a folder scan, and tells from the other players' newest
 * datafiles whether they have seen a given one. OwnDatafiles returns them oldest first, and
 * SeenByEveryWorld compares positions in that list, so `mine` must keep this order. The pointers
 * lead into the scan, which must outlive them unchanged.
 */
#include "round/own_datafiles.h"

#include <algorithm>

#include "hostdata/peer_slots.h"
#include "platform/name_lookup.h"

namespace tavik {

std::vector<const FolderDatafile*> OwnDatafiles(const FolderScan& scan, int own,
                                                const std::string& world) {
  std::vector<const FolderDatafile*> mine;
  for (const FolderDatafile& datafile : scan.datafiles) {
    if (datafile.player != own) continue;
    // A datafile that names no world is kept; only another world's name rules it out.
    if (!datafile.header.world.empty() && datafile.header.world != world) continue;
    mine.push_back(&datafile);
  }
  std::stable_sort(mine.begin(), mine.end(),
                   [](const auto* a, const auto* b) { return a->modified < b->modified; });
  return mine;
}

bool SeenByEveryWorld(const FolderScan& scan, int own, const std::string& world,
                      const FolderDatafile& datafile,
                      const std::vector<const FolderDatafile*>& mine) {
  const auto position = [&mine](std::string_view name) -> std::ptrdiff_t {
    for (std::size_t at = 0; at < mine.size(); ++at) {
      if (SameNameIgnoringCase(mine[at]->name, name)) return static_cast<std::ptrdiff_t>(at);
    }
    return -1;
  };
  // `datafile` must be in `mine`: at -1, no position could be lower and the test below would lose
  // its meaning.
  const std::ptrdiff_t at = position(datafile.name);
  for (int player = 0; player < kPlayerCount; ++player) {
    if (player == own) continue;
    // That player's newest datafile with a world's name says what it has seen.
    const FolderDatafile* newest = nullptr;
    for (const FolderDatafile& theirs : scan.datafiles) {
      if (theirs.player != player || theirs.header.world.empty()) continue;
      if (theirs.header.world == world) continue;
      // On equal times the later one in the scan wins, just as the stable sort above puts it last.
      if (!newest || theirs.modified >= newest->modified) newest = &theirs;
    }
    // A player without such a datafile does not hold up the answer.
    if (!newest) continue;
    const std::string& seen = newest->header.seen[static_cast<std::size_t>(own)];
    // With a, b, c in `mine` and b asked for, having seen c (2) passes, while a (0) or a name not
    // in the list (-1) does not.
    if (seen.empty() || position(seen) < at) return false;
  }
  return true;
}

}  // namespace tavik
