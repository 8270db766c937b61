// The import's first pass: reads the whole datafile, changes nothing, and
// finds the first reason to refuse it, computing as it reads the digest of
// what the reader takes from the file, which for a file as Tavik writes it
// is also the digest of its bytes.
#include <memory>

#include "console/text.h"
#include "datafile/datafile_reader.h"
#include "exchange/import_passes.h"
#include "journal/journal.h"
#include "platform/background_sha256.h"
#include "textfile/text_reader.h"
#include "textfile/text_rules.h"

namespace tavik {
namespace {

// Counts the bytes read through it, so that the check can tell whether the
// reader took every byte of the file.
class CountingFile final : public SequentialFile {
 public:
  explicit CountingFile(std::unique_ptr<SequentialFile> base) : base_(std::move(base)) {}
  std::optional<std::size_t> Read(std::span<char> buffer) override {
    const auto n = base_->Read(buffer);
    if (n) bytes_ += *n;
    return n;
  }
  // Reads the rest of the file; false when a read fails.
  bool DrainRest() {
    return ReadEveryPiece(*this, [](std::string_view) { return true; }) == PiecesRead::kToTheEnd;
  }
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::unique_ptr<SequentialFile> base_;
  std::uint64_t bytes_ = 0;
};

// Feeds the lines the datafile reader takes, each with CR LF, to a digest:
// from the file's first line to its @DATAEND line, as the reader cuts them.
// The same lines go on to `next`, when given.
class ContentDigest final : public LineTap {
 public:
  explicit ContentDigest(LineTap* next) : next_(next) {}
  void TookLine(std::string_view line) override {
    digest_.Update(line);
    digest_.Update(kLineEnd);
    bytes_ += line.size() + kLineEnd.size();
    if (next_) next_->TookLine(line);
  }
  void TookLines(std::string_view lines) override {
    digest_.Update(lines);
    bytes_ += lines.size();
    if (next_) next_->TookLines(lines);
  }
  std::string HexDigest() { return digest_.HexDigest(); }
  std::uint64_t Bytes() const { return bytes_; }

 private:
  BackgroundSha256 digest_;
  std::uint64_t bytes_ = 0;
  LineTap* next_;
};

// Finds the reasons to refuse a datafile as it is read, and hands every
// part read before the first of them to the follower, if any.
class CheckingHandler final : public DatafileHandler {
 public:
  CheckingHandler(std::int32_t own, DatafileHandler* follower) : own_(own), follower_(follower) {}

  void OnPreambleLine(std::string_view line) override {
    for (auto [prefix, text] : {std::pair{kTimePrefix, &time}, std::pair{kDatePrefix, &date}}) {
      if (line.starts_with(prefix) && text->empty()) *text = line.substr(prefix.size());
    }
    if (follower_) follower_->OnPreambleLine(line);
  }
  bool OnDataBegin(std::int32_t sender) override {
    if (sender < 0 || sender >= kPlayerCount) {
      senderRefusal = RefusalReason::kSenderOutOfRange;
    } else if (sender == own_) {
      senderRefusal = RefusalReason::kOwnDatafile;
    }
    if (senderRefusal != RefusalReason::kNone) return false;
    return Follow([&](DatafileHandler& f) { return f.OnDataBegin(sender); });
  }
  bool OnStats(const StatsLines& lines) override {
    NoteStats(lines);
    return Follow([&](DatafileHandler& f) { return f.OnStats(lines); });
  }
  // The lines before the end are read whole, so a number on them that does
  // not fit comes first in reading order.
  void OnStatsCut(const StatsLines& linesRead) override { NoteStats(linesRead); }
  bool OnMailBegin() override {
    ownMail = true;
    return Follow([](DatafileHandler& f) { return f.OnMailBegin(); });
  }
  bool OnMailLine(std::string_view line) override {
    return Follow([&](DatafileHandler& f) { return f.OnMailLine(line); });
  }
  bool OnMailLines(std::string_view lines) override {
    return Follow([&](DatafileHandler& f) { return f.OnMailLines(lines); });
  }
  bool OnMailEnd() override {
    return Follow([](DatafileHandler& f) { return f.OnMailEnd(); });
  }
  bool OnSectionBegin(Section section) override {
    sections.push_back(section);
    return Follow([&](DatafileHandler& f) { return f.OnSectionBegin(section); });
  }
  bool OnSectionLine(Section section, std::string_view line) override {
    return Follow([&](DatafileHandler& f) { return f.OnSectionLine(section, line); });
  }
  bool OnSectionLines(Section section, std::string_view lines) override {
    return Follow([&](DatafileHandler& f) { return f.OnSectionLines(section, lines); });
  }
  bool OnSectionEnd(Section section) override {
    return Follow([&](DatafileHandler& f) { return f.OnSectionEnd(section); });
  }

  RefusalReason senderRefusal = RefusalReason::kNone;
  int firstStatsLineOutOfRange = 0;
  std::string time;
  std::string date;
  bool ownMail = false;
  std::vector<Section> sections;

 private:
  void NoteStats(const StatsLines& lines) {
    if (firstStatsLineOutOfRange == 0) {
      firstStatsLineOutOfRange = ParseStats(lines).firstLineOutOfRange;
    }
  }

  // The check itself reads on to the end whatever the follower does: only
  // the whole file gives its digests.
  template <typename Step>
  bool Follow(Step step) {
    if (!follower_ || firstStatsLineOutOfRange != 0) return true;
    if (!step(*follower_)) follower_ = nullptr;
    return true;
  }

  std::int32_t own_;
  DatafileHandler* follower_;
};

DatafileRefusal EndingRefusal(const ReadResult& result) {
  switch (result.outcome) {
    case ReadOutcome::kNoDataBegin:
      return {RefusalReason::kNoDataBegin, 0, Section::kBar};
    case ReadOutcome::kEndsInStats:
      return {RefusalReason::kEndsInStats, 0, Section::kBar};
    case ReadOutcome::kEndsInMail:
      return {RefusalReason::kEndsInMail, 0, Section::kBar};
    case ReadOutcome::kEndsInSection:
      return {RefusalReason::kEndsInSection, 0, result.section};
    case ReadOutcome::kEndsBeforeDataEnd:
      return {RefusalReason::kEndsBeforeDataEnd, 0, Section::kBar};
    case ReadOutcome::kComplete:
    case ReadOutcome::kStopped:
      break;
  }
  return {};
}

}  // namespace

std::string DatafileRefusal::Text() const {
  switch (reason) {
    case RefusalReason::kNone:
      break;
    case RefusalReason::kUnreadable:
      return "`0The datafile cannot be read.";
    case RefusalReason::kNoDataBegin:
      return "`0The datafile has no @DATABEGIN line.";
    case RefusalReason::kSenderOutOfRange:
      return "`0The sender's player number is not 0 to 9.";
    case RefusalReason::kOwnDatafile:
      return "`0This is your own datafile.";
    case RefusalReason::kImportedBefore:
      return "`0This datafile was imported before.";
    case RefusalReason::kStatsOutOfRange:
      return "`0The number on @STATS line " + IntToText(statsLine) + " is out of range.";
    case RefusalReason::kEndsInStats:
      return "`0The datafile ends inside its @STATS section.";
    case RefusalReason::kEndsInMail:
      return "`0The datafile ends before @MAILEND.";
    case RefusalReason::kEndsInSection:
      return "`0The datafile ends before " + std::string(RowOf(section).end) + ".";
    case RefusalReason::kEndsBeforeDataEnd:
      return "`0The datafile ends before @DATAEND.";
  }
  return {};
}

DatafileCheck CheckDatafile(ExchangeSession& session, const std::string& path,
                            const ImportLedger& ledger, DatafileHandler* follower,
                            const std::optional<FileStretch>& stretch, LineTap* lines,
                            const std::function<void()>& onRead) {
  DatafileCheck check;
  // A whole datafile applied as it is read is deleted once it is in, so its
  // pages need not stay in the cache behind the reader.
  auto raw = follower && !stretch ? session.files.OpenForLastReading(path)
                                  : OpenStretch(session.files, path, stretch);
  if (!raw) {
    check.refusal = {RefusalReason::kUnreadable, 0, Section::kBar};
    return check;
  }
  auto counting = std::make_unique<CountingFile>(std::move(raw));
  CountingFile& drain = *counting;
  ContentDigest content(lines);
  TextReader reader(std::move(counting));
  reader.SetTap(&content);
  CheckingHandler handler(session.ownNumber, follower);
  const ReadResult result = ReadDatafile(reader, session.ownNumber, handler);
  bool readWhole = drain.DrainRest() && !reader.Failed();
  if (onRead) onRead();

  check.sender = result.sender;
  check.contentDigest = content.HexDigest();
  // A datafile as Tavik writes it is its lines, each with CR LF, and
  // nothing after @DATAEND: the digest of its bytes is the same. Any other
  // file is read once more for it, as older versions' ledger lines hold it.
  if (reader.TookVerbatim() && content.Bytes() == drain.Bytes()) {
    check.digest = check.contentDigest;
  } else if (readWhole) {
    const auto bytes = DigestOfStretch(session.files, path, stretch);
    readWhole = bytes.has_value();
    check.digest = bytes.value_or(std::string());
  }
  check.time = handler.time;
  check.date = handler.date;
  check.ownMail = handler.ownMail;
  check.sections = std::move(handler.sections);
  // A file that could not be read to its end is refused for that alone:
  // what was read of it says nothing about the rest. Otherwise the first
  // reason in this order: the sender, the ledger, then the file's sections
  // in reading order.
  if (!readWhole) {
    check.refusal = {RefusalReason::kUnreadable, 0, Section::kBar};
  } else if (result.outcome != ReadOutcome::kNoDataBegin) {
    if (handler.senderRefusal != RefusalReason::kNone) {
      check.refusal = {handler.senderRefusal, 0, Section::kBar};
    } else if (ledger.Holds(check.contentDigest) || ledger.Holds(check.digest)) {
      // The bytes' digest is what older ledger lines hold.
      check.refusal = {RefusalReason::kImportedBefore, 0, Section::kBar};
    } else if (handler.firstStatsLineOutOfRange != 0) {
      check.refusal = {RefusalReason::kStatsOutOfRange, handler.firstStatsLineOutOfRange,
                       Section::kBar};
    }
  }
  if (!check.refusal.Refused()) check.refusal = EndingRefusal(result);
  return check;
}

}  // namespace tavik
