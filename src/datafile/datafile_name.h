// The names datafiles go by: TKDATA or TKDATA.* in any letter case, as the
// import's listing shows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

bool IsDatafileName(std::string_view name);

// The names in an exchange folder: a participant publishes under
// TKDATA.<player number><two characters 0-9A-Z>, still 8.3 names for those
// who exchange by hand.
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

// The name to try when `taken` was taken after the folder was listed: the
// next one after it that the listing does not hold.
std::optional<std::string> NameAfter(const std::vector<std::string>& names, std::string_view taken,
                                     int player);

}  // namespace tavik
