// The batch front end: `tavik COMMAND ...` runs one command without the
// menu, over the same action steps and result screens as the menu's
// commands, and ends with an exit status that says how it went.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "shell/session.h"

namespace tavik {

// Parses the arguments (there is at least one), changes to the -C
// directory, starts the session up and runs the command on the session's
// console, which is a plain one. Returns the exit status: 0 done, 1 refused,
// 2 a usage error or a failed file operation, 255 a break or a signal; or,
// for -C DIR alone, nullopt once it has changed to DIR: the menu is to run
// there.
std::optional<int> RunBatch(std::span<const std::string_view> arguments, Session& session);

}  // namespace tavik
