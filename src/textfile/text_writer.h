// Writes lines with CR LF into a ByteSink, gathered into large blocks so that
// copying a big file costs few system calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tavik {

class TextWriter {
 public:
  explicit TextWriter(ByteSink& sink);

  void WriteLine(std::string_view line);
  // Writes lines that already end in CR LF, as they are.
  void WriteLines(std::string_view lines);
  // Hands every buffered byte to the sink; false when any write has failed.
  bool Flush();
  // Flush, then give the buffer's memory back: nothing more will be written.
  bool Close();

 private:
  ByteSink& sink_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace tavik
