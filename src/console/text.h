// Bounded single-byte texts and the number conversions every part shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavik {

// The default bound of a text; board lines and marks keep 80 characters.
inline constexpr std::size_t kTextLimit = 255;
inline constexpr std::size_t kBoardLineLimit = 80;

// The first `limit` characters of `text`.
inline std::string_view Bounded(std::string_view text, std::size_t limit) {
  return text.substr(0, limit);
}

// Calls onLine for each line of `lines`, text in which every line ends in
// CR LF and no line holds a CR; stops when onLine returns false.
template <typename OnLine>
bool ForEachCrLfLine(std::string_view lines, OnLine onLine) {
  while (!lines.empty()) {
    const std::size_t end = lines.find('\r');
    if (!onLine(lines.substr(0, end))) return false;
    lines.remove_prefix(end + 2);
  }
  return true;
}

// Changes only the bytes a..z, to A..Z.
std::string UpperText(std::string_view text);

// Shortest decimal text, with a minus sign when negative.
std::string IntToText(std::int32_t value);

// Reads an optionally signed decimal or $-hexadecimal number after leading
// blanks; any other text, or a value outside 32 bits, gives 0.
std::int32_t TextToInt(std::string_view text);

}  // namespace tavik
