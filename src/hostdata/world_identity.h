// TAVIKW.DAT in the game directory: the world's identity, made once at
// random, and the working directory whose Tavik owns the game. The identity
// tells this world's published datafiles from those of another world that
// uses the same player number; the owner tells a second working directory
// pointed at the same game.
//
//   world 3f9a1c2e7b5d4a60      sixteen hexadecimal digits
//   owner /home/door/tavik      an absolute path
//
// Each line ends in CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hostdata/host_session.h"
#include "platform/status.h"

namespace tavik {

struct WorldIdentity {
  std::string world;
  std::string owner;
  bool operator==(const WorldIdentity&) const = default;
};

// The file's text, and back; nullopt when it is not one.
std::string WorldIdentityText(const WorldIdentity& identity);
std::optional<WorldIdentity> ParseWorldIdentity(std::string_view text);

// A world identity as a datafile or the status shows it in short.
std::string ShortWorld(std::string_view world);

struct LoadedWorldIdentity {
  Status status;                          // a file that is there but cannot be read, or is damaged
  std::optional<WorldIdentity> identity;  // nullopt when the file is missing
};
LoadedWorldIdentity LoadWorldIdentity(HostSession& session);

// Writes the file by the atomic replace.
Status SaveWorldIdentity(HostSession& session, const WorldIdentity& identity);

// The world's identity, made at random with `owner` as its owner when the
// game has none yet.
struct EnsuredWorldIdentity {
  Status status;
  WorldIdentity identity;
};
EnsuredWorldIdentity EnsureWorldIdentity(HostSession& session, const std::string& owner);

}  // namespace tavik
