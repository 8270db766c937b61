// The import's application of a datafile to the host files, under its
// journal, as the check reads it (or again, for a recovery): appended lines
// go into their files in place; the boards and the dirt are staged, for the
// journal to put in place at its commit.
#include <map>
#include <memory>

#include "datafile/datafile_reader.h"
#include "exchange/battle_scan.h"
#include "exchange/import_passes.h"
#include "exchange/section_sinks.h"
#include "exchange/shared_files.h"
#include "platform/file_segment.h"
#include "textfile/byte_count.h"
#include "textfile/text_rules.h"

namespace tavik {
namespace {

Status WriteFailureOf(const std::string& name, const FailureDetail& detail) {
  return Status::Failed(FileOperation::kWriting, name, detail);
}

// The garden's last lines are known from the datafile once this many went in.
constexpr std::size_t kGardenLinesForItsEnd = 3;

// The lines of a block that is not for this world.
class LeftOutSink final : public SectionSink {
 public:
  void Line(std::string_view) override {}
  void Lines(std::string_view) override {}
  bool Finish() override { return true; }
};

// One sink for each file, kept open over every section that goes to it, so
// a board named twice merges both into one staged board; a second dirt
// section replaces the first, as it would in place.
class ApplyingHandler final : public DatafileHandler {
 public:
  // Without a tally, the pass takes neither the @STATS lines nor the battle
  // reports: it only hands sections to the sinks.
  ApplyingHandler(ExchangeSession& session, const SinkOpener& opener, BattleTally* tally)
      : session_(session), opener_(opener), tally_(tally) {}

  // For the next datafile of several routed through the same sinks: where
  // its battle reports are counted, and whether its mail for the own
  // number is taken.
  void NextDatafile(BattleTally* tally, OwnMail ownMail) {
    tally_ = tally;
    ownMail_ = ownMail;
  }

  bool OnDataBegin(std::int32_t sender) override {
    sender_ = sender;
    return true;
  }
  std::int32_t Sender() const { return sender_; }
  bool Failed() const { return failed_; }
  bool OnStats(const StatsLines& lines) override {
    if (tally_) session_.peerSlots[static_cast<std::size_t>(sender_)] = ParseStats(lines).slot;
    return true;
  }
  bool OnMailBegin() override {
    // Mail that was not for this world reports no battle of its own either.
    if (ownMail_ == OwnMail::kLeave) {
      open_ = &leftOut_;
      return true;
    }
    return Open(MailFileName(session_.ownNumber), std::nullopt);
  }
  bool OnMailLine(std::string_view line) override {
    if (tally_ && open_ != &leftOut_) ScanMailLine(*tally_, line);
    open_->Line(line);
    return true;
  }
  bool OnMailLines(std::string_view lines) override {
    if (tally_ && open_ != &leftOut_) ScanMailLines(*tally_, lines);
    open_->Lines(lines);
    return true;
  }
  bool OnMailEnd() override { return true; }
  bool OnSectionBegin(Section section) override {
    if (RowOf(section).writing == SectionWriting::kReplace)
      sinks_.erase(std::string(FileOf(section)));
    return Open(std::string(FileOf(section)), section);
  }
  bool OnSectionLine(Section section, std::string_view line) override {
    open_->Line(line);
    if (section == Section::kNews) ++newsLines_;
    if (section == Section::kGarden) {
      ++gardenLines_;
      gardenEnd_.Line(line);
    }
    return true;
  }
  bool OnSectionLines(Section section, std::string_view lines) override {
    open_->Lines(lines);
    if (section == Section::kNews) newsLines_ += CountByte(lines, kCarriageReturn);
    if (section == Section::kGarden) {
      if (gardenLines_ < kGardenLinesForItsEnd) gardenLines_ += CountByte(lines, kCarriageReturn);
      gardenEnd_.Lines(lines);
    }
    return true;
  }
  bool OnSectionEnd(Section) override { return true; }

  // Finishes every file, staging the replaced ones and starting the
  // appended ones' flushes; false, with the file named, when one fails.
  // The news file's old text (read on a worker while the lines went in, or
  // now, while they flush) gives how many lines the file now holds.
  bool FinishAll() {
    for (auto& [name, sink] : sinks_) {
      if (!sink->Finish()) return Fail(name);
    }
    if (newsLines_ > 0) {
      const auto news = sinks_.find(std::string(FileOf(Section::kNews)));
      const auto before = news == sinks_.end() ? std::nullopt : news->second->TextBefore();
      if (before) newsFileLines_ = before->LinesWith(newsLines_);
    }
    return true;
  }
  // Waits for the appended files' flushes.
  bool FlushAll() {
    for (auto& [name, sink] : sinks_) {
      if (!sink->Flush()) return Fail(name);
    }
    return true;
  }
  // Hands the files over, for their flushes to be waited for later.
  AppendedFiles TakeFiles() { return AppendedFiles(std::move(sinks_)); }

  Status WriteFailure() const { return WriteFailureOf(failedName_, failedDetail_); }
  // What went to the ends of the news and the garden.
  void NoteEnds(AppliedDatafile& applied) const {
    applied.newsLines = newsLines_;
    applied.newsFileLines = newsFileLines_;
    applied.gardenLines = gardenLines_;
    applied.gardenEnd = gardenEnd_.Result();
  }

 private:
  bool Open(const std::string& name, std::optional<Section> section) {
    auto& sink = sinks_[name];
    if (!sink) sink = opener_(name, section);
    open_ = sink.get();
    return open_ != nullptr || Fail(name);
  }
  bool Fail(const std::string& name) {
    failed_ = true;
    failedName_ = name;
    // Taken now: it is the failure of the operation that just went wrong.
    failedDetail_ = session_.files.LastFailure();
    return false;
  }

  ExchangeSession& session_;
  const SinkOpener& opener_;
  BattleTally* tally_;
  OwnMail ownMail_ = OwnMail::kTake;
  LeftOutSink leftOut_;
  std::int32_t sender_ = -1;
  std::map<std::string, std::unique_ptr<SectionSink>> sinks_;
  SectionSink* open_ = nullptr;
  bool failed_ = false;
  std::string failedName_;
  FailureDetail failedDetail_;
  std::size_t newsLines_ = 0;
  std::optional<std::size_t> newsFileLines_;
  std::size_t gardenLines_ = 0;
  LastTwoLinesSeen gardenEnd_{kBoardLineLimit};
};

}  // namespace

Status RouteDatafiles(ExchangeSession& session, const std::string& path,
                      const std::vector<DatafileStretch>& stretches, const SinkOpener& opener,
                      DatafileEnd end) {
  // Named by the file's own name: its directory keeps its letter case in
  // the detail a log shows.
  const auto unread = [&] {
    return Status::Failed(FileOperation::kReading, NameOf(path), session.files.LastFailure());
  };
  ApplyingHandler handler(session, opener, nullptr);
  for (const DatafileStretch& stretch : stretches) {
    auto file = stretch.stretch ? OpenStretch(session.files, path, stretch.stretch)
                                : session.files.OpenForLastReading(path);
    if (!file) return unread();
    TextReader reader(std::move(file));
    handler.NextDatafile(stretch.tally, stretch.ownMail);
    const ReadResult result = ReadDatafile(reader, session.ownNumber, handler);
    if (result.outcome == ReadOutcome::kStopped) return handler.WriteFailure();
    // The file was whole when it was checked; anything else means it changed.
    const bool whole = result.outcome == ReadOutcome::kComplete;
    if (result.sender != stretch.sender || reader.Failed() ||
        (end == DatafileEnd::kWhole && !whole) || result.outcome == ReadOutcome::kNoDataBegin) {
      return unread();
    }
  }
  if (!handler.FinishAll() || !handler.FlushAll()) return handler.WriteFailure();
  return {};
}

Status RouteDatafile(ExchangeSession& session, const std::string& path, std::int32_t sender,
                     const SinkOpener& opener, BattleTally* tally, DatafileEnd end) {
  return RouteDatafiles(session, path, {{sender, tally, OwnMail::kTake, std::nullopt}}, opener,
                        end);
}

namespace {

// The sink of each file an import writes to.
std::unique_ptr<SectionSink> OpenImportSink(ExchangeSession& session, const std::string& name,
                                            std::optional<Section> section,
                                            std::vector<JournalStaged>& staged, ChangeHold* hold) {
  if (section) return OpenSectionSink(session, *section, &staged, hold);
  return OpenAppendSink(session, name, false, hold);
}

}  // namespace

Status AppendedFiles::Flush(FileSystem& files) {
  for (auto& [name, sink] : sinks_) {
    if (!sink->Flush()) return WriteFailureOf(name, files.LastFailure());
  }
  sinks_.clear();
  return {};
}

ImportedBatch CheckAndApplyDatafiles(ExchangeSession& session, const std::string& path,
                                     std::vector<ImportPart>& parts, const ImportLedger& ledger,
                                     const ChangeGate& gate) {
  ImportedBatch batch;
  AppliedDatafile& applied = batch.applied;
  // The opener runs only once the handler has taken the sender, which
  // comes first in every datafile.
  const ApplyingHandler* self = nullptr;
  Status notBegun;
  bool asked = false;
  const SinkOpener opener = [&](const std::string& name,
                                std::optional<Section> section) -> std::unique_ptr<SectionSink> {
    if (!asked) {
      asked = true;
      notBegun = gate.beforeFirstChange(self->Sender());
      batch.changed = notBegun.Ok();
    }
    if (!notBegun.Ok()) return nullptr;
    const bool appends = !section || RowOf(*section).writing == SectionWriting::kAppend;
    if (appends && !gate.mayAppend(name)) return nullptr;
    return OpenImportSink(session, name, section, applied.staged, gate.hold);
  };
  ApplyingHandler handler(session, opener, nullptr);
  self = &handler;
  bool stopped = false;
  bool finished = false;
  // Once the last datafile is read, its files are finished and start to
  // flush while the digest catches up; a verdict against it undoes them
  // as it undoes the lines.
  const auto finishEarly = [&] {
    if (!stopped && notBegun.Ok() && !handler.Failed()) finished = handler.FinishAll();
  };
  for (ImportPart& part : parts) {
    handler.NextDatafile(&part.tally, part.ownMail);
    const bool last = &part == &parts.back();
    // Once one is refused or failed, the rest are only checked.
    part.check = CheckDatafile(session, path, ledger, stopped ? nullptr : &handler, part.stretch,
                               nullptr, last ? std::function<void()>(finishEarly) : nullptr);
    stopped = stopped || part.check.refusal.Refused() || handler.Failed() || !notBegun.Ok();
  }
  if (!notBegun.Ok()) {
    applied.failure = notBegun;
  } else if (gate.hold && !gate.hold->Failure().Ok()) {
    applied.failure = gate.hold->Failure();
  } else if (handler.Failed() || (!stopped && !finished && !handler.FinishAll())) {
    applied.failure = handler.WriteFailure();
  }
  handler.NoteEnds(applied);
  // Only a whole application leaves files to flush; the caller undoes any
  // other, and the files it wrote are closed before that.
  if (applied.failure.Ok() && !stopped) applied.appended = handler.TakeFiles();
  return batch;
}

ImportedDatafile CheckAndApplyDatafile(ExchangeSession& session, const std::string& path,
                                       const ImportLedger& ledger, OwnMail ownMail,
                                       const ChangeGate& gate) {
  std::vector<ImportPart> parts(1);
  parts.front().ownMail = ownMail;
  ImportedBatch batch = CheckAndApplyDatafiles(session, path, parts, ledger, gate);
  ImportedDatafile imported;
  imported.check = std::move(parts.front().check);
  imported.applied = std::move(batch.applied);
  imported.applied.tally = parts.front().tally;
  imported.changed = batch.changed;
  return imported;
}

}  // namespace tavik
