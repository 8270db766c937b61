// The colour-coded writers: a backquote and one code character inside a
// message switch the console's foreground or background colour.
#pragma once

#include <string_view>

#include "console/console.h"

namespace tavik {

// Writes text with its colour codes applied; no line end.
void WriteColour(Console& console, std::string_view text);

// Like WriteColour, then a line end unless the text holds the code S.
void WriteColourLine(Console& console, std::string_view text);

// Each line of a text (lines end at LF) as it is, without colour codes,
// ended by the console's line end.
void WriteLines(Console& console, std::string_view text);

}  // namespace tavik
