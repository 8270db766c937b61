// Where the lines of a datafile section go on import: appended to a file,
// merged into a board, or replacing a file. Each sink writes its file whole
// at Finish, or leaves the old content when it is destroyed unfinished; what
// Finish wrote is on disk after Flush.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/text.h"
#include "exchange/exchange_session.h"

namespace tavik {

class SectionSink {
 public:
  virtual ~SectionSink() = default;
  virtual void Line(std::string_view line) = 0;
  // Lines that each end in CR LF; by default taken one at a time.
  virtual void Lines(std::string_view lines) {
    ForEachCrLfLine(lines, [this](std::string_view line) {
      Line(line);
      return true;
    });
  }
  // Writes the section's content into its file; false on any failure.
  virtual bool Finish() = 0;
  // Makes what Finish wrote durable. A replaced file is already on disk when
  // it is in place; appended lines can wait, so that the flushes of several
  // large files overlap.
  virtual bool Flush() { return true; }
};

// Each returns nullptr when its file cannot be opened or created.
std::unique_ptr<SectionSink> OpenAppendSink(ExchangeSession& session, std::string_view name);
std::unique_ptr<SectionSink> OpenBoardSink(ExchangeSession& session, std::string_view name);
std::unique_ptr<SectionSink> OpenReplaceSink(ExchangeSession& session, std::string_view name);

}  // namespace tavik
