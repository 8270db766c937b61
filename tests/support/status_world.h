// A world after several rounds through a folder it shares with two others,
// written file by file, for the tests of `tavik status`. This world is
// player 2, "Aldric", of world 2222...; its datafiles TKDATA.200 (ten days
// old), TKDATA.201 (nine days) and TKDATA.202 (an hour) are in the folder.
// Player 0, "Corin", is at work: TKDATA.000 (nine days) and TKDATA.001
// (two hours, imported, has seen TKDATA.202), and TKDATA.002 (half an hour),
// cut short, which the round refused. Player 5, "Brenna", is away:
// TKDATA.500 (twelve days, imported) and TKDATA.501 (ten days, not imported
// yet), which says it has seen only TKDATA.200. An import of TKDATA.001 has
// its journal pending; TKDATA.OUT waits to be sent, and so does MAIL3.DAT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "world.h"

namespace tavik::testing {

inline constexpr std::string_view kStatusOwnWorld = "2222222222222222";
inline constexpr std::string_view kStatusWorld0 = "0000000000000000";
inline constexpr std::string_view kStatusWorld5 = "5555555555555555";

// The lines of a datafile that a round published: its Name, World and Seen
// header lines, then "@DATABEGIN", the @STATS of `character` and
// "@DATAEND"; cut short before its @STATS end when not `whole`.
std::string RoundDatafile(std::string_view name, std::string_view world,
                          const std::vector<std::pair<int, std::string>>& seen,
                          std::string_view character, bool whole = true);

// Sets a file's modification time, in seconds since the epoch.
void SetModified(const std::string& path, std::int64_t seconds);

// Builds the world above in `world` (with its tavik.dat, TIME.DAT day 31 and
// PLAYER.DAT) with times counted back from `now`; returns the folder's path,
// ending in '/'.
std::string BuildStatusWorld(const World& world, FileSystem& files, std::int64_t now);

// The table `tavik status` shows for that world, line by line.
std::vector<std::string> StatusWorldTable(const World& world, const std::string& folder);

}  // namespace tavik::testing
