// One game directory, one Tavik: the working directory that TAVIKW.DAT names
// owns the game. A second working directory pointed at the same game would
// apply the others' datafiles a second time and export the game's mailboxes
// away from the first, so it changes nothing there while the owner still
// exists and still points at the game. An owner that is gone, or that points
// at another game now (a working directory moved or set up anew), hands the
// game over to the first working directory that changes it.
#pragma once

#include <optional>
#include <string>

#include "hostdata/host_session.h"

namespace tavik {

// The owner of the session's game directory when it is another working
// directory than `here` that still exists and whose TAVIK.DAT still names
// this game directory; nullopt when the game is here's, has no owner yet, or
// its owner is gone or moved on. Changes nothing.
std::optional<std::string> OtherLiveOwner(HostSession& session, const std::string& here);

// Makes the game this working directory's before a command changes it:
// gives the game its identity with this directory as owner the first time,
// and takes it over from an owner that is gone or moved on. False when the
// command must not run: another live working directory owns the game, or
// TAVIKW.DAT cannot be read or written; the screen has said why and a key
// has been waited for.
bool ClaimWorld(HostSession& session);

// The warning K shows for a game directory another live working directory owns.
std::string OwnedElsewhereWarning(const std::string& owner);

}  // namespace tavik
