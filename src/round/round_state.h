// TAVIKR.DAT in the working directory: the exchange round's own account of
// the folder, kept from one round to the next.
//
//   player 1 3f9a1c2e7b5d4a60 TKDATA.1A3
//       the world that first published player 1's datafiles in the folder
//       ("-": none with an identity yet), and the newest of them this world
//       has imported ("-": none)
//   refused TKDATA.2B0 812 1767225600
//       a datafile the round refused and has named, at that size and
//       modification time: it is passed over quietly while it stays so
//   known TKDATA.1A3 20481 1767225600
//       a datafile the round has imported, or found imported before or its
//       own, at that size and modification time: passed over without being
//       read again while it stays so
//   carried 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08
//       the SHA-256 of a TKDATA.OUT (an export by hand) the round has
//       carried into the folder, so that it is carried once
//
// Each line ends in CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/peer_slots.h"
#include "journal/journal.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace tavik {

struct RoundPlayer {
  std::string world;   // empty: not known
  std::string newest;  // empty: none imported
  bool operator==(const RoundPlayer&) const = default;
};

// A datafile of the folder as the round saw it.
struct RefusedDatafile {
  std::string name;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const RefusedDatafile&) const = default;
};
using KnownDatafile = RefusedDatafile;

struct RoundState {
  std::array<RoundPlayer, kPlayerCount> players;
  std::vector<RefusedDatafile> refused;
  std::vector<KnownDatafile> known;
  std::vector<std::string> carried;  // the newest last
  bool operator==(const RoundState&) const = default;
};

std::string RoundStateText(const RoundState& state);
std::optional<RoundState> ParseRoundState(std::string_view text);

// A missing file is an empty account; one that is there but cannot be read
// or is damaged is a failure, never an empty account.
struct LoadedRoundState {
  Status status;
  RoundState state;
};
LoadedRoundState LoadRoundState(FileSystem& files, const std::string& path);

// The file's new content, staged for a transaction.
std::optional<JournalStaged> StageRoundState(FileSystem& files, const std::string& path,
                                             const RoundState& state);
// Rewrites the file by the atomic replace.
Status SaveRoundState(FileSystem& files, const std::string& path, const RoundState& state);

}  // namespace tavik
