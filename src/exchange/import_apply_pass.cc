// The import's second pass: applies a checked datafile to the host files
// under its journal. Appended lines go into their files in place; the boards
// and the dirt are staged, for the journal to put in place at its commit.
#include <map>
#include <memory>

#include "datafile/datafile_reader.h"
#include "exchange/battle_scan.h"
#include "exchange/import_passes.h"
#include "exchange/section_sinks.h"
#include "exchange/shared_files.h"

namespace tavik {
namespace {

// One sink for each file, kept open over every section that goes to it, so
// a board named twice merges both into one staged board; a second dirt
// section replaces the first, as it would in place.
class ApplyingHandler final : public DatafileHandler {
 public:
  // Without a tally, the pass takes neither the @STATS lines nor the battle
  // reports: it only hands sections to the sinks.
  ApplyingHandler(ExchangeSession& session, const SinkOpener& opener, BattleTally* tally)
      : session_(session), opener_(opener), tally_(tally) {}

  bool OnDataBegin(std::int32_t sender) override {
    sender_ = sender;
    return true;
  }
  bool OnStats(const StatsLines& lines) override {
    if (tally_) session_.peerSlots[static_cast<std::size_t>(sender_)] = ParseStats(lines).slot;
    return true;
  }
  bool OnMailBegin() override { return Open(MailFileName(session_.ownNumber), std::nullopt); }
  bool OnMailLine(std::string_view line) override {
    if (tally_) ScanMailLine(*tally_, line);
    open_->Line(line);
    return true;
  }
  bool OnMailLines(std::string_view lines) override {
    if (tally_) ScanMailLines(*tally_, lines);
    open_->Lines(lines);
    return true;
  }
  bool OnMailEnd() override { return true; }
  bool OnSectionBegin(Section section) override {
    if (RowOf(section).writing == SectionWriting::kReplace)
      sinks_.erase(std::string(FileOf(section)));
    return Open(std::string(FileOf(section)), section);
  }
  bool OnSectionLine(Section, std::string_view line) override {
    open_->Line(line);
    return true;
  }
  bool OnSectionLines(Section, std::string_view lines) override {
    open_->Lines(lines);
    return true;
  }
  bool OnSectionEnd(Section) override { return true; }

  // Finishes every file, staging the replaced ones, and flushes the
  // appended ones to disk; false, with the file named, when one fails.
  bool FinishAll() {
    for (auto& [name, sink] : sinks_) {
      if (!sink->Finish()) return Fail(name);
    }
    for (auto& [name, sink] : sinks_) {
      if (!sink->Flush()) return Fail(name);
    }
    return true;
  }

  Status WriteFailure() const {
    return Status::Failed(FileOperation::kWriting, failedName_, failedDetail_);
  }

 private:
  bool Open(const std::string& name, std::optional<Section> section) {
    auto& sink = sinks_[name];
    if (!sink) sink = opener_(name, section);
    open_ = sink.get();
    return open_ != nullptr || Fail(name);
  }
  bool Fail(const std::string& name) {
    failedName_ = name;
    // Taken now: it is the failure of the operation that just went wrong.
    failedDetail_ = session_.files.LastFailure();
    return false;
  }

  ExchangeSession& session_;
  const SinkOpener& opener_;
  BattleTally* tally_;
  std::int32_t sender_ = -1;
  std::map<std::string, std::unique_ptr<SectionSink>> sinks_;
  SectionSink* open_ = nullptr;
  std::string failedName_;
  FailureDetail failedDetail_;
};

// The lines of a block that is not for this world.
class LeftOutSink final : public SectionSink {
 public:
  void Line(std::string_view) override {}
  void Lines(std::string_view) override {}
  bool Finish() override { return true; }
};

}  // namespace

Status RouteDatafile(ExchangeSession& session, const std::string& path, std::int32_t sender,
                     const SinkOpener& opener, BattleTally* tally) {
  // Named by the file's own name: its directory keeps its letter case in
  // the detail a log shows.
  const auto unread = [&] {
    return Status::Failed(FileOperation::kReading, path.substr(path.rfind('/') + 1),
                          session.files.LastFailure());
  };
  auto file = session.files.OpenForLastReading(path);
  if (!file) return unread();
  TextReader reader(std::move(file));
  ApplyingHandler handler(session, opener, tally);
  const ReadResult result = ReadDatafile(reader, session.ownNumber, handler);
  if (result.outcome == ReadOutcome::kStopped) return handler.WriteFailure();
  // The file was whole when it was checked; anything else means it changed.
  if (result.outcome != ReadOutcome::kComplete || result.sender != sender) return unread();
  if (!handler.FinishAll()) return handler.WriteFailure();
  return {};
}

AppliedDatafile ApplyDatafile(ExchangeSession& session, const std::string& path,
                              std::int32_t sender, OwnMail ownMail) {
  AppliedDatafile applied;
  const SinkOpener opener = [&](const std::string& name,
                                std::optional<Section> section) -> std::unique_ptr<SectionSink> {
    if (section) return OpenSectionSink(session, *section, &applied.staged);
    if (ownMail == OwnMail::kLeave) return std::make_unique<LeftOutSink>();
    return OpenAppendSink(session, name);
  };
  applied.failure = RouteDatafile(session, path, sender, opener, &applied.tally);
  // Mail that was not for this world reports no battle of its own either.
  if (ownMail == OwnMail::kLeave) applied.tally = {};
  return applied;
}

}  // namespace tavik
