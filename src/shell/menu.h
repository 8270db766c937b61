// The main menu: drawn, then one key at a time dispatched to its command,
// until quit or until the console ends the session.
#pragma once

#include "shell/session.h"

namespace tavik {

void DrawMenu(Session& session);

// Runs the menu until the user quits (the quit steps run) or the console
// ends the session. Returns the program's exit code: 0 after quit, 255
// after a break, the end of input or a fatal signal.
int RunMenu(Session& session);

}  // namespace tavik
