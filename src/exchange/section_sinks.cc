/*
 * Opens the sink that takes in a section's lines; the section's row decides whether they are
 * appended, merged into a board or written as a whole new file. The caller passes the lines, then
 * calls Finish, whose result tells whether they were written. Boards and replacements go through a
 * StagingWriter: with a `staged` list the new file is staged and its entry added for the journal,
 * without one it is committed at once. Appends go through a TextAppender instead and ignore
 * `staged`, while `hold` is used for them alone.
 */
#include "exchange/section_sinks.h"

#include "datafile/datafile_format.h"
#include "exchange/board.h"
#include "textfile/text_appender.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

class AppendSink final : public SectionSink {
 public:
  explicit AppendSink(std::unique_ptr<TextAppender> appender) : appender_(std::move(appender)) {}
  void Line(std::string_view line) override { appender_->WriteLine(line); }
  void Lines(std::string_view lines) override { appender_->WriteLines(lines); }
  bool Finish() override { return appender_->Finish(); }
  bool Flush() override { return appender_->Sync(); }
  std::optional<TextEnd> TextBefore() override { return appender_->TextBefore(); }

 private:
  std::unique_ptr<TextAppender> appender_;
};

// Puts a finished replacement in place, or stages it.
bool PlaceOrStage(StagingWriter& writer, Section section, std::vector<JournalStaged>* staged) {
  if (!staged) return writer.Commit();
  auto entry = writer.Stage(StagedRole::kRemerge, RowOf(section).start);
  // Nothing is added to the list on a failure, so its entries stand for files that were really
  // staged.
  if (!entry) return false;
  staged->push_back(std::move(*entry));
  return true;
}

class BoardSink final : public SectionSink {
 public:
  BoardSink(ExchangeSession& session, Section section, BoardLines board,
            std::vector<JournalStaged>* staged)
      : session_(session), section_(section), board_(std::move(board)), staged_(staged) {}
  // Lines are merged in memory; the new file is not begun until Finish, so a sink dropped before
  // that leaves the board as it was.
  void Line(std::string_view line) override { board_.Push(line); }
  bool Finish() override {
    auto writer = StagingWriter::Begin(session_.files, session_.HostFile(FileOf(section_)));
    if (!writer) return false;
    TextWriter lines(*writer);
    for (std::size_t i = 0; i < kBoardLines; ++i) lines.WriteLine(board_.Line(i));
    // A failed flush stops here, so a board written in part is neither committed nor staged.
    return lines.Flush() && PlaceOrStage(*writer, section_, staged_);
  }

 private:
  ExchangeSession& session_;
  Section section_;
  BoardLines board_;
  std::vector<JournalStaged>* staged_;
};

class ReplaceSink final : public SectionSink {
 public:
  ReplaceSink(std::unique_ptr<StagingWriter> file, Section section,
              std::vector<JournalStaged>* staged)
      : file_(std::move(file)), writer_(*file_), section_(section), staged_(staged) {}
  void Line(std::string_view line) override { writer_.WriteLine(line); }
  void Lines(std::string_view lines) override { writer_.WriteLines(lines); }
  bool Finish() override { return writer_.Flush() && PlaceOrStage(*file_, section_, staged_); }

 private:
  // Must stay declared before writer_, which is built on *file_: members are initialised in this
  // order and destroyed in reverse.
  std::unique_ptr<StagingWriter> file_;
  TextWriter writer_;
  Section section_;
  std::vector<JournalStaged>* staged_;
};

}  // namespace

std::string_view FileOf(Section section) { return RowOf(section).file; }

std::unique_ptr<SectionSink> OpenAppendSink(ExchangeSession& session, std::string_view name,
                                            bool readTextBeforeAhead, ChangeHold* hold) {
  const std::string path = session.HostFile(name);
  auto appender = TextAppender::Open(session.files, path, hold);
  if (!appender) return nullptr;
  if (readTextBeforeAhead) appender->ReadTextBeforeAhead(session.files, path);
  return std::make_unique<AppendSink>(std::move(appender));
}

std::unique_ptr<SectionSink> OpenBoardSink(ExchangeSession& session, Section section,
                                           std::vector<JournalStaged>* staged) {
  const std::string_view name = FileOf(section);
  BoardLines board;
  // The board's present lines are read now, when the sink is opened; a change to the file between
  // here and Finish would not be in the merged result.
  if (!ReadBoardLines(session, name, board)) {
    // Only a board that is not there is seeded: one that is there but cannot
    // be read must not be overwritten with seed lines.
    if (!session.files.Missing(session.HostFile(name))) return nullptr;
    // Sections other than kBar are seeded as the dark bar, so a further board section would need
    // its own branch.
    if (section == Section::kBar) {
      SeedBar(session, board);
    } else {
      SeedDarkBar(session, board);
    }
  }
  return std::make_unique<BoardSink>(session, section, std::move(board), staged);
}

std::unique_ptr<SectionSink> OpenReplaceSink(ExchangeSession& session, Section section,
                                             std::vector<JournalStaged>* staged) {
  // Begun on opening, unlike a board's, because lines are written as they arrive; a failure to
  // begin is known before the first one.
  auto file = StagingWriter::Begin(session.files, session.HostFile(FileOf(section)));
  if (!file) return nullptr;
  return std::make_unique<ReplaceSink>(std::move(file), section, staged);
}

std::unique_ptr<SectionSink> OpenSectionSink(ExchangeSession& session, Section section,
                                             std::vector<JournalStaged>* staged, ChangeHold* hold) {
  switch (RowOf(section).writing) {
    case SectionWriting::kBoardMerge:
      return OpenBoardSink(session, section, staged);
    case SectionWriting::kAppend:
      // Of the appended sections, the news alone has its earlier text read ahead.
      return OpenAppendSink(session, FileOf(section), section == Section::kNews, hold);
    case SectionWriting::kReplace:
      // Leaves the switch for the return below, which also gives the function a result should the
      // row hold a value outside these cases.
      break;
  }
  return OpenReplaceSink(session, section, staged);
}

}  // namespace tavik
