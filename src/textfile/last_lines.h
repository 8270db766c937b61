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

// The last two of the lines shown to it, for a caller that reads a whole file
// anyway and so need not read it again for them.
class LastTwoLinesSeen {
 public:
  explicit LastTwoLinesSeen(std::size_t limit) : limit_(limit) {}

  void Line(std::string_view line);
  // Lines that each end in CR LF, with no other CR among them.
  void Lines(std::string_view lines);
  LastTwoLines Result() const { return {secondLast_, last_, false}; }

 private:
  std::size_t limit_;
  std::string secondLast_;
  std::string last_;
};

}  // namespace tavik
