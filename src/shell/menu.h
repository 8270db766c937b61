// The main menu: drawn, then one key at a time dispatched to its command,
// until quit or until the console ends the session.
#pragma once

#include <string>

#include "shell/session.h"

namespace tavik {

// Exit statuses of the program, the batch commands' included.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitFailed = 2;  // also a usage error
inline constexpr int kExitBroken = 255;

// The menu's title, which names the host directory, and its player-number
// line, as colour-coded texts.
std::string TitleLine(const Session& session);
std::string PlayerNumberLine(const Session& session);

// A file that start-up found there but could not read stops every command
// that depends on it: TAVIK.DAT every command, TAVIKL.DAT and TIME.DAT those
// that change the world (`changesWorld`: C, I, E and the exchange round).
// Shows "Error reading NAME!" and returns false.
bool StartFilesRead(Session& session, bool changesWorld);

// C, I and E need their start files read, a player number and a host
// directory, and a number that names one of the ten records. Shows the
// message of the first one missing and returns false.
bool PassesGuards(Session& session);

void DrawMenu(Session& session);

// Runs the menu until the user quits (the quit steps run) or the console
// ends the session. Returns the program's exit code: 0 after quit, 255
// after a break, the end of input or a fatal signal.
int RunMenu(Session& session);

}  // namespace tavik
