// The last two lines of a text file by the reader's rules, found without
// taking every line apart: only the Ctrl-Z search and the last line ends of
// each block are looked at, so a very large file costs little more than
// reading it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tavik {

struct LastTwoLines {
  std::string secondLast;  // empty when the file has fewer than two lines
  std::string last;        // empty when the file has no line
  bool failed = false;     // a read failed; the lines are those before it
};

// Each line keeps its first `limit` characters.
LastTwoLines ReadLastTwoLines(SequentialFile& file, std::size_t limit);

}  // namespace tavik
