// The bytes and bounds that every text file of the game is read and written
// by: CR ends a line (an LF right after it belongs to it), Ctrl-Z ends the
// file, and a text keeps at most 255 characters (board lines and marks 80).
#pragma once

#include <cstddef>
#include <string_view>

namespace tavik {

inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kEndOfFile = 26;  // Ctrl-Z
// The line end that every line Tavik writes gets.
inline constexpr std::string_view kLineEnd = "\r\n";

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
    const std::size_t end = lines.find(kCarriageReturn);
    if (!onLine(lines.substr(0, end))) return false;
    lines.remove_prefix(end + kLineEnd.size());
  }
  return true;
}

}  // namespace tavik
