// The names in an exchange folder that participants share: which files are
// datafiles to import, the names a participant publishes under
// (TKDATA.<player number><two characters 0-9A-Z>, still 8.3 names for those
// who exchange by hand), the next free one, and which of the own published
// datafiles have been kept long enough.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile_name.h"

namespace tavik {

// The names one participant can publish under: two base-36 characters.
inline constexpr int kPublishedNames = 36 * 36;

// A datafile in the folder: exactly TKDATA. + a player's digit + two
// characters 0-9A-Z, in any letter case, as participants publish them. Sync
// tools' partial and temporary files, their conflict copies, backups and
// the like all have other names.
bool IsFolderDatafileName(std::string_view name);

// 0..1295 when `name` is one that `player` publishes under, in any case.
std::optional<int> PublishedIndex(std::string_view name, int player);

// "TKDATA.30A" for player 3 and index 10.
std::string PublishedName(int player, int index);

// The next free name after the player's highest in the folder; past
// TKDATA.nZZ, the lowest free one. nullopt when all of them are taken.
std::optional<std::string> NextFreeName(const std::vector<std::string>& names, int player);

struct FolderFile {
  std::string name;
  std::int64_t modified = 0;  // seconds since the epoch
};

// The player's own published datafile modified last, then highest by name.
std::optional<FolderFile> NewestPublished(const std::vector<FolderFile>& files, int player);

// The player's published datafiles older than `keepDays` days at `now`,
// never the newest one, in name order.
std::vector<std::string> ExpiredPublished(const std::vector<FolderFile>& files, int player,
                                          std::int64_t now, int keepDays);

}  // namespace tavik
