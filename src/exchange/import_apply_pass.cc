// The import's second pass: applies a checked datafile to the host files,
// then renews the marks and applies the battle outcome.
#include <map>
#include <memory>

#include "exchange/battle_scan.h"
#include "exchange/datafile_reader.h"
#include "exchange/import_passes.h"
#include "exchange/marks.h"
#include "exchange/section_sinks.h"
#include "exchange/shared_files.h"

namespace tavik {
namespace {

std::unique_ptr<SectionSink> OpenSectionSink(ExchangeSession& session, const SectionRow& row) {
  switch (row.writing) {
    case SectionWriting::kAppend:
      return OpenAppendSink(session, row.file);
    case SectionWriting::kBoardMerge:
      return OpenBoardSink(session, row.file);
    case SectionWriting::kReplace:
      break;
  }
  return OpenReplaceSink(session, row.file);
}

class ApplyingHandler final : public DatafileHandler {
 public:
  ApplyingHandler(ExchangeSession& session, BattleTally& tally)
      : session_(session), tally_(tally) {}

  bool OnDataBegin(std::int32_t sender) override {
    sender_ = sender;
    return true;
  }
  bool OnStats(const StatsLines& lines) override {
    session_.peerSlots[static_cast<std::size_t>(sender_)] = ParseStats(lines).slot;
    return true;
  }
  bool OnMailBegin() override {
    openName_ = MailFileName(session_.ownNumber);
    return Open(OpenAppendSink(session_, openName_));
  }
  bool OnMailLine(std::string_view line) override {
    ScanMailLine(tally_, line);
    sink_->Line(line);
    return true;
  }
  bool OnMailLines(std::string_view lines) override {
    ScanMailLines(tally_, lines);
    sink_->Lines(lines);
    return true;
  }
  bool OnMailEnd() override { return Finish(); }
  bool OnSectionBegin(Section section) override {
    const SectionRow& row = RowOf(section);
    openName_ = row.file;
    return Open(OpenSectionSink(session_, row));
  }
  bool OnSectionLine(Section, std::string_view line) override {
    sink_->Line(line);
    return true;
  }
  bool OnSectionLines(Section, std::string_view lines) override {
    sink_->Lines(lines);
    return true;
  }
  bool OnSectionEnd(Section) override { return Finish(); }

  // Flushes every appended file to disk; false, with the file named, when
  // one cannot be.
  bool FlushAll() {
    for (auto& [name, sink] : unflushed_) {
      if (!sink->Flush()) {
        openName_ = name;
        return false;
      }
    }
    unflushed_.clear();
    return true;
  }

  // The failed write of the file last worked on.
  Status WriteFailure() const { return Status::Failed(FileOperation::kWriting, openName_); }

 private:
  bool Open(std::unique_ptr<SectionSink> sink) {
    sink_ = std::move(sink);
    return sink_ != nullptr;
  }
  // A finished sink waits for FlushAll; one per file, so an older one for
  // the same file is flushed now.
  bool Finish() {
    if (!sink_->Finish()) return false;
    auto& waiting = unflushed_[openName_];
    if (waiting && !waiting->Flush()) return false;
    waiting = std::move(sink_);
    return true;
  }

  ExchangeSession& session_;
  BattleTally& tally_;
  std::int32_t sender_ = -1;
  std::string openName_;
  std::unique_ptr<SectionSink> sink_;
  std::map<std::string, std::unique_ptr<SectionSink>> unflushed_;
};

}  // namespace

AppliedDatafile ApplyDatafile(ExchangeSession& session, const std::string& path,
                              std::int32_t sender) {
  AppliedDatafile applied;
  const Status unread = Status::Failed(FileOperation::kReading, path);
  // Once applied, the datafile is deleted: this is its last reading.
  auto file = session.files.OpenForLastReading(path);
  if (!file) {
    applied.failure = unread;
    return applied;
  }
  TextReader reader(std::move(file));
  BattleTally tally;
  ApplyingHandler handler(session, tally);
  const ReadResult result = ReadDatafile(reader, session.ownNumber, handler);
  if (result.outcome == ReadOutcome::kStopped) {
    applied.failure = handler.WriteFailure();
    return applied;
  }
  // The file was whole when it was checked; anything else means it changed.
  if (result.outcome != ReadOutcome::kComplete || result.sender != sender) {
    applied.failure = unread;
    return applied;
  }
  // The marks are taken while the appended files are still going to disk,
  // and saved only once they are there.
  const HighWaterMarks marksBefore = session.marks;
  TakeMarks(session);
  if (!handler.FlushAll()) {
    session.marks = marksBefore;
    applied.failure = handler.WriteFailure();
    return applied;
  }
  applied.marksSaved = SaveMarks(session);
  if (!ApplyBattleOutcome(session, tally)) {
    applied.failure = Status::Failed(FileOperation::kWriting, kPlayerFileName);
  }
  return applied;
}

}  // namespace tavik
