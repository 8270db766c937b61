#include "exchange/section_sinks.h"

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

 private:
  std::unique_ptr<TextAppender> appender_;
};

class BoardSink final : public SectionSink {
 public:
  BoardSink(ExchangeSession& session, std::string_view name, BoardLines board)
      : session_(session), name_(name), board_(std::move(board)) {}
  void Line(std::string_view line) override { board_.Push(line); }
  bool Finish() override { return WriteBoardLines(session_, name_, board_); }

 private:
  ExchangeSession& session_;
  std::string_view name_;
  BoardLines board_;
};

class ReplaceSink final : public SectionSink {
 public:
  explicit ReplaceSink(std::unique_ptr<ReplacementFile> file)
      : file_(std::move(file)), writer_(*file_) {}
  void Line(std::string_view line) override { writer_.WriteLine(line); }
  void Lines(std::string_view lines) override { writer_.WriteLines(lines); }
  bool Finish() override { return writer_.Flush() && file_->Commit(); }

 private:
  std::unique_ptr<ReplacementFile> file_;
  TextWriter writer_;
};

}  // namespace

std::unique_ptr<SectionSink> OpenAppendSink(ExchangeSession& session, std::string_view name) {
  auto appender = TextAppender::Open(session.files, session.HostFile(name));
  if (!appender) return nullptr;
  return std::make_unique<AppendSink>(std::move(appender));
}

std::unique_ptr<SectionSink> OpenBoardSink(ExchangeSession& session, std::string_view name) {
  BoardLines board;
  if (!ReadBoardLines(session, name, board)) {
    // Only a board that is not there is seeded: one that is there but cannot
    // be read must not be overwritten with seed lines.
    if (session.files.Stat(session.HostFile(name))) return nullptr;
    const bool seeded = name == kBarFile ? SeedBar(session, board) : SeedDarkBar(session, board);
    if (!seeded) return nullptr;
  }
  return std::make_unique<BoardSink>(session, name, std::move(board));
}

std::unique_ptr<SectionSink> OpenReplaceSink(ExchangeSession& session, std::string_view name) {
  auto file = session.files.BeginReplace(session.HostFile(name));
  if (!file) return nullptr;
  return std::make_unique<ReplaceSink>(std::move(file));
}

}  // namespace tavik
