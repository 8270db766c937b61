// Where the lines of a datafile section go on import: appended to a file,
// merged into a board, or replacing a file. Each sink writes its file whole
// at Finish, or leaves the old content when it is destroyed unfinished; what
// Finish wrote is on disk after Flush. A board or a replaced file can be
// staged instead of put in place: flushed under a temporary name, for the
// journal to rename once the whole import is on disk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text.h"
#include "datafile/datafile_format.h"
#include "exchange/exchange_session.h"
#include "journal/journal.h"
#include "journal/staging_writer.h"
#include "textfile/change_hold.h"
#include "textfile/text_end.h"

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
  // For lines appended to a file: how its text ended where they begin, read
  // from the file (best while it flushes, after Finish); nullopt when it
  // cannot be read, or for lines that are not appended.
  virtual std::optional<TextEnd> TextBefore() { return std::nullopt; }
};

// The host file a section goes to.
std::string_view FileOf(Section section);

// Each returns nullptr when its file cannot be opened or created. With
// `staged`, a board or the dirt is staged at Finish and its entry added
// there; without, it is put in place.
// With `readTextBeforeAhead`, the file's old text is read for TextBefore on a
// worker while the lines go in (the news, whose count needs it). With
// `hold`, appended lines are held back until it lets the change begin.
std::unique_ptr<SectionSink> OpenAppendSink(ExchangeSession& session, std::string_view name,
                                            bool readTextBeforeAhead = false,
                                            ChangeHold* hold = nullptr);
std::unique_ptr<SectionSink> OpenBoardSink(ExchangeSession& session, Section section,
                                           std::vector<JournalStaged>* staged = nullptr);
std::unique_ptr<SectionSink> OpenReplaceSink(ExchangeSession& session, Section section,
                                             std::vector<JournalStaged>* staged = nullptr);
// The sink a section's lines go to, by the section's treatment.
std::unique_ptr<SectionSink> OpenSectionSink(ExchangeSession& session, Section section,
                                             std::vector<JournalStaged>* staged = nullptr,
                                             ChangeHold* hold = nullptr);

}  // namespace tavik
