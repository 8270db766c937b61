/*
 * Scans the start of a file piece by piece, counting CRs and carrying the last two bytes along, to
 * tell how many lines it holds and whether the last is open. A Ctrl-Z ends the scan.
 */
#include "textfile/text_end.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "textfile/byte_count.h"
#include "textfile/text_rules.h"

namespace tavik {
namespace {

constexpr std::size_t kPieceSize = std::size_t{256} * 1024;

}  // namespace

std::optional<TextEnd> ReadTextEnd(RandomAccessFile& file, std::uint64_t length) {
  TextEnd end;
  std::vector<char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(length, kPieceSize)));
  char last = 0;
  char beforeLast = 0;
  bool any = false;
  for (std::uint64_t offset = 0; offset < length && !end.endMark;) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - offset));
    const auto read = file.ReadAt(offset, std::span(piece).first(want));
    // A short read means the file holds less than `length`, so no count is given.
    if (!read || *read != want) return std::nullopt;
    offset += want;
    std::string_view text(piece.data(), want);
    if (const void* mark = std::memchr(text.data(), kEndOfFile, text.size())) {
      text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - text.data()));
      end.endMark = true;
    }
    end.lines += CountByte(text, kCarriageReturn);
    if (text.size() >= 2) beforeLast = text[text.size() - 2];
    // Must run before `last` is updated: when a CR ends one piece and the next is a lone LF, this
    // keeps the CR, and the line counts as ended.
    if (text.size() == 1) beforeLast = last;
    if (!text.empty()) {
      last = text.back();
      any = true;
    }
  }
  // A CR ends the last line, and so does the LF of a CR LF; anything else
  // leaves it open.
  end.lastLineOpen =
      any && last != kCarriageReturn && !(last == kLineFeed && beforeLast == kCarriageReturn);
  // The open line has no CR to be counted by: "a\rb" has one CR but two lines.
  if (end.lastLineOpen) ++end.lines;
  return end;
}

}  // namespace tavik
