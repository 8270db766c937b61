// Key input built on Console::ReadKey: upper-cased keys, the key wait, the
// yes/no question and the edited line input.
#pragma once

#include <string>

#include "console/console.h"

namespace tavik {

// The longest entry the line input takes.
inline constexpr std::size_t kLineInputLimit = 126;

// One key without echo, upper-cased (only a..z change).
unsigned char ReadUpperKey(Console& console);

// Waits for any key and drops it.
void WaitForKey(Console& console);

// Reads keys until Y or N (either case); true for Y. Nothing is echoed.
bool ReadYesNo(Console& console);

// Reads one line with echo: Backspace (8 or 127) erases the last character,
// Esc the whole entry, Enter (CR or LF) ends it and writes a line end. At
// most kLineInputLimit characters are taken; further ones are refused.
std::string ReadLineFromConsole(Console& console);

}  // namespace tavik
