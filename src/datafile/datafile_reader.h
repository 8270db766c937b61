// The datafile grammar, written once: skip to @DATABEGIN, then dispatch each
// keyword until @DATAEND, handing every section to a handler. The import
// runs it twice over the same file, first with a handler that only checks,
// then with one that applies, so the two can never disagree about where a
// section ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "datafile/datafile_format.h"
#include "textfile/text_reader.h"

namespace tavik {

class DatafileHandler {
 public:
  virtual ~DatafileHandler() = default;
  // Every handler returns false to stop the reading at once.
  virtual void OnPreambleLine(std::string_view /*line*/) {}
  virtual bool OnDataBegin(std::int32_t sender) = 0;
  virtual bool OnStats(const StatsLines& lines) = 0;
  // The file ended inside the @STATS lines: those read before the end, the
  // rest left empty.
  virtual void OnStatsCut(const StatsLines& /*linesRead*/) {}
  // A mail block addressed to the reader; blocks for others are not handed on.
  virtual bool OnMailBegin() = 0;
  virtual bool OnMailLine(std::string_view line) = 0;
  virtual bool OnMailEnd() = 0;
  virtual bool OnSectionBegin(Section section) = 0;
  virtual bool OnSectionLine(Section section, std::string_view line) = 0;
  virtual bool OnSectionEnd(Section section) = 0;
  // Runs of whole lines, each ended by CR LF, as the reader finds them
  // together; by default handed on one line at a time.
  virtual bool OnMailLines(std::string_view lines) {
    return ForEachCrLfLine(lines, [this](std::string_view line) { return OnMailLine(line); });
  }
  virtual bool OnSectionLines(Section section, std::string_view lines) {
    return ForEachCrLfLine(
        lines, [this, section](std::string_view line) { return OnSectionLine(section, line); });
  }
};

// Takes every part of a datafile and keeps none: for a reading that only has
// to find where the datafile ends, or that overrides the parts it wants.
class PassingHandler : public DatafileHandler {
 public:
  bool OnDataBegin(std::int32_t /*sender*/) override { return true; }
  bool OnStats(const StatsLines& /*lines*/) override { return true; }
  bool OnMailBegin() override { return true; }
  bool OnMailLine(std::string_view /*line*/) override { return true; }
  bool OnMailEnd() override { return true; }
  bool OnSectionBegin(Section /*section*/) override { return true; }
  bool OnSectionLine(Section /*section*/, std::string_view /*line*/) override { return true; }
  bool OnSectionEnd(Section /*section*/) override { return true; }
};

enum class ReadOutcome {
  kComplete,           // @DATAEND reached
  kNoDataBegin,        // no @DATABEGIN line, or its number is -1
  kStopped,            // a handler said stop
  kEndsInStats,        // the file ended inside the 15 @STATS lines
  kEndsInMail,         // the file ended inside the reader's mail block
  kEndsInSection,      // the file ended before `section`'s end keyword
  kEndsBeforeDataEnd,  // the file ended before @DATAEND
};

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::kNoDataBegin;
  std::int32_t sender = -1;
  Section section = Section::kBar;
};

// Reads a datafile for the player `reader`, calling the handler for each part.
ReadResult ReadDatafile(TextReader& file, std::int32_t reader, DatafileHandler& handler);

}  // namespace tavik
