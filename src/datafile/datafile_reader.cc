/*
 * Walks a datafile from top to bottom in a single pass and turns it into calls on a handler. Lines
 * go to the handler as preamble until the begin keyword gives the sender; after that a loop looks
 * at one line at a time and hands control to a reader for statistics, mail or a section, which
 * consumes its lines up to its own end and returns to the loop. A handler's refusal or an early
 * end of the file travels back as an outcome and ends the pass.
 */
#include "datafile/datafile_reader.h"

#include <optional>
#include <string>

#include "console/text.h"

namespace tavik {
namespace {

// Gives nullopt for a keyword that starts no section; the main loop then skips that line like
// plain text.
std::optional<Section> SectionStartedBy(std::string_view line) {
  for (const SectionRow& keywords : kSectionTable) {
    if (IsKeywordLine(line, keywords.start)) return keywords.section;
  }
  return std::nullopt;
}

// Every keyword starts with '@': the one test most lines need.
bool MayBeKeywordLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first != std::string_view::npos && line[first] == '@';
}

// Serves one reading. It keeps references to the file and the handler, so both must outlive it.
class Dispatcher {
 public:
  Dispatcher(TextReader& file, std::int32_t reader, DatafileHandler& handler)
      : file_(file), reader_(reader), handler_(handler) {}

  ReadResult Run() {
    ReadResult result;
    // The result still holds its defaults here, so a missing begin line is reported as
    // kNoDataBegin with sender -1, and OnDataBegin is not called.
    if (!FindDataBegin(result.sender)) return result;
    if (!handler_.OnDataBegin(result.sender)) return Outcome(result, ReadOutcome::kStopped);
    for (;;) {
      if (file_.AtEnd()) return Outcome(result, ReadOutcome::kEndsBeforeDataEnd);
      const std::string_view line = file_.ReadLineView();
      if (!MayBeKeywordLine(line)) continue;
      ReadOutcome outcome = ReadOutcome::kComplete;
      if (IsKeywordLine(line, kDataEnd)) return Outcome(result, ReadOutcome::kComplete);
      if (IsKeywordLine(line, kStats)) {
        outcome = ReadStats();
      } else if (IsKeywordLine(line, kMailBegin)) {
        // Compared as 32-bit numbers: a block for anyone else passes by, its
        // lines going through this loop like any others.
        if (TextToInt(PickWord(line, 2)) == reader_) outcome = ReadMail();
      } else if (const auto section = SectionStartedBy(line)) {
        // Set before the section is read, so that a file ending inside it is reported with the
        // right section. With other outcomes it names the last section begun, or kBar if there was
        // none.
        result.section = *section;
        outcome = ReadSection(*section);
      }
      // From a part's reader kComplete means that the part is finished, not the datafile, so the
      // loop goes on.
      if (outcome != ReadOutcome::kComplete) return Outcome(result, outcome);
    }
  }

 private:
  static ReadResult Outcome(ReadResult result, ReadOutcome outcome) {
    result.outcome = outcome;
    return result;
  }

  bool FindDataBegin(std::int32_t& sender) {
    while (!file_.AtEnd()) {
      const std::string_view line = file_.ReadLineView();
      if (IsKeywordLine(line, kDataBegin)) {
        sender = TextToInt(PickWord(line, 2));
        return sender != -1;
      }
      handler_.OnPreambleLine(line);
    }
    return false;
  }

  // Takes the lines by count without looking for keywords, so an @DATAEND among them is
  // statistics. If the file ends early, the handler gets OnStatsCut in place of OnStats.
  ReadOutcome ReadStats() {
    StatsLines lines;
    for (std::string& line : lines) {
      if (file_.AtEnd()) {
        handler_.OnStatsCut(lines);
        return ReadOutcome::kEndsInStats;
      }
      file_.ReadLine(line);
    }
    return handler_.OnStats(lines) ? ReadOutcome::kComplete : ReadOutcome::kStopped;
  }

  // Hands on the lines up to the end keyword, whole runs of plain lines at
  // once where the reader has them; false from a handler stops.
  template <typename OnLines, typename OnLine>
  ReadOutcome ReadBlock(std::string_view endKeyword, ReadOutcome endsEarly, OnLines onLines,
                        OnLine onLine) {
    // A run may be empty while lines remain, for instance when the next line is a keyword. Reading
    // a single line then keeps the loop moving and is the one place where the end keyword is
    // recognised; other keywords are handed on as content.
    for (;;) {
      if (file_.AtEnd()) return endsEarly;
      // No keyword starts a line of a run, so none of them ends the block.
      const std::string_view run = file_.ReadCleanLines(kTextLimit, true);
      if (!run.empty()) {
        if (!onLines(run)) return ReadOutcome::kStopped;
        continue;
      }
      const std::string_view line = file_.ReadLineView();
      if (MayBeKeywordLine(line) && IsKeywordLine(line, endKeyword)) {
        return ReadOutcome::kComplete;
      }
      if (!onLine(line)) return ReadOutcome::kStopped;
    }
  }

  ReadOutcome ReadMail() {
    if (!handler_.OnMailBegin()) return ReadOutcome::kStopped;
    const ReadOutcome outcome = ReadBlock(
        kMailEnd, ReadOutcome::kEndsInMail,
        [&](std::string_view lines) { return handler_.OnMailLines(lines); },
        [&](std::string_view line) { return handler_.OnMailLine(line); });
    // A mail block that was cut short or stopped gets no OnMailEnd, so a handler can take that
    // call as proof that the block is whole.
    if (outcome != ReadOutcome::kComplete) return outcome;
    return handler_.OnMailEnd() ? ReadOutcome::kComplete : ReadOutcome::kStopped;
  }

  ReadOutcome ReadSection(Section section) {
    if (!handler_.OnSectionBegin(section)) return ReadOutcome::kStopped;
    const ReadOutcome outcome = ReadBlock(
        RowOf(section).end, ReadOutcome::kEndsInSection,
        [&](std::string_view lines) { return handler_.OnSectionLines(section, lines); },
        [&](std::string_view line) { return handler_.OnSectionLine(section, line); });
    if (outcome != ReadOutcome::kComplete) return outcome;
    return handler_.OnSectionEnd(section) ? ReadOutcome::kComplete : ReadOutcome::kStopped;
  }

  TextReader& file_;
  std::int32_t reader_;
  DatafileHandler& handler_;
};

}  // namespace

ReadResult ReadDatafile(TextReader& file, std::int32_t reader, DatafileHandler& handler) {
  return Dispatcher(file, reader, handler).Run();
}

}  // namespace tavik
