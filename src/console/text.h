// Bounded single-byte texts and the number conversions every part shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textfile/text_rules.h"

namespace tavik {

// Changes only the bytes a..z, to A..Z.
std::string UpperText(std::string_view text);

// The words of a line of Tavik's own files, split at single blanks (two
// blanks in a row give an empty word).
std::vector<std::string_view> SplitAtBlanks(std::string_view line);

// A path as a message names it: the file's own name upper-cased as by
// UpperText, the directories before it as they were given.
std::string UpperFileName(std::string_view path);

// Shortest decimal text, with a minus sign when negative.
std::string IntToText(std::int32_t value);

// Reads an optionally signed decimal or $-hexadecimal number after leading
// blanks; any other text, or a value outside 32 bits, gives 0.
std::int32_t TextToInt(std::string_view text);

// TextToInt for a signed 16-bit value (the player number, the game day):
// nullopt when the number does not fit.
std::optional<std::int16_t> TextToInt16(std::string_view text);

}  // namespace tavik
