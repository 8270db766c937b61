// How a text ends, for lines to be appended to it: appended text continues
// an open last line, and a Ctrl-Z before the end hides it from every reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/file_system.h"

namespace tavik {

struct TextEnd {
  std::size_t lines = 0;      // the lines a reader finds in it
  bool lastLineOpen = false;  // its last line has no line end
  bool endMark = false;       // a Ctrl-Z in it ends what a reader reads

  // The lines a reader finds once `appended` lines follow the text, each
  // ended by CR LF and holding neither a CR nor a Ctrl-Z.
  std::size_t LinesWith(std::size_t appended) const {
    if (endMark || appended == 0) return lines;
    return lines - (lastLineOpen ? 1 : 0) + appended;
  }
};

// Reads the first `length` bytes of `file` for how they end; nullopt when a
// read fails or the file is shorter.
std::optional<TextEnd> ReadTextEnd(RandomAccessFile& file, std::uint64_t length);

}  // namespace tavik
