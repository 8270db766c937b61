// The import's first pass: reads the whole datafile, changes nothing, and
// finds the first reason to refuse it, computing the file's digest as it
// reads.
#include <memory>

#include "console/text.h"
#include "exchange/datafile_reader.h"
#include "exchange/import_passes.h"
#include "platform/background_sha256.h"

namespace tavik {
namespace {

// Feeds every byte read through it to a digest, which is computed while
// the bytes are checked.
class DigestingFile final : public SequentialFile {
 public:
  DigestingFile(std::unique_ptr<SequentialFile> base, BackgroundSha256& digest)
      : base_(std::move(base)), digest_(digest) {}
  std::optional<std::size_t> Read(std::span<char> buffer) override {
    const auto n = base_->Read(buffer);
    if (n) digest_.Update({buffer.data(), *n});
    return n;
  }
  // Reads the rest of the file, so the digest covers all of its bytes.
  void DrainRest() {
    char buffer[64 * 1024];
    while (true) {
      const auto n = Read(buffer);
      if (!n || *n == 0) return;
    }
  }

 private:
  std::unique_ptr<SequentialFile> base_;
  BackgroundSha256& digest_;
};

std::string Reason(std::string_view text) { return "`0" + std::string(text); }

class CheckingHandler final : public DatafileHandler {
 public:
  explicit CheckingHandler(std::int32_t own) : own_(own) {}

  void OnPreambleLine(std::string_view line) override {
    for (auto [prefix, text] : {std::pair{kTimePrefix, &time}, std::pair{kDatePrefix, &date}}) {
      if (line.starts_with(prefix) && text->empty()) *text = line.substr(prefix.size());
    }
  }
  bool OnDataBegin(std::int32_t sender) override {
    if (sender < 0 || sender >= kPlayerCount) {
      senderRefusal = Reason("The sender's player number is not 0 to 9.");
    } else if (sender == own_) {
      senderRefusal = Reason("This is your own datafile.");
    }
    return senderRefusal.empty();
  }
  bool OnStats(const StatsLines& lines) override {
    const int line = ParseStats(lines).firstLineOutOfRange;
    if (line != 0 && firstSectionRefusal.empty()) {
      firstSectionRefusal =
          Reason("The number on @STATS line " + IntToText(line) + " is out of range.");
    }
    return true;
  }
  bool OnMailBegin() override { return true; }
  bool OnMailLine(std::string_view) override { return true; }
  bool OnMailLines(std::string_view) override { return true; }
  bool OnMailEnd() override { return true; }
  bool OnSectionBegin(Section) override { return true; }
  bool OnSectionLine(Section, std::string_view) override { return true; }
  bool OnSectionLines(Section, std::string_view) override { return true; }
  bool OnSectionEnd(Section) override { return true; }

  std::string senderRefusal;
  std::string firstSectionRefusal;
  std::string time;
  std::string date;

 private:
  std::int32_t own_;
};

std::string EndingRefusal(const ReadResult& result) {
  switch (result.outcome) {
    case ReadOutcome::kNoDataBegin:
      return Reason("The datafile has no @DATABEGIN line.");
    case ReadOutcome::kEndsInStats:
      return Reason("The datafile ends inside its @STATS section.");
    case ReadOutcome::kEndsInMail:
      return Reason("The datafile ends before @MAILEND.");
    case ReadOutcome::kEndsInSection:
      return Reason("The datafile ends before " + std::string(KeywordsOf(result.section).end) +
                    ".");
    case ReadOutcome::kEndsBeforeDataEnd:
      return Reason("The datafile ends before @DATAEND.");
    case ReadOutcome::kComplete:
    case ReadOutcome::kStopped:
      break;
  }
  return {};
}

}  // namespace

DatafileCheck CheckDatafile(ExchangeSession& session, const std::string& path,
                            const ImportLedger& ledger) {
  DatafileCheck check;
  auto raw = session.files.OpenForReading(path);
  if (!raw) {
    check.refusal = Reason("The datafile cannot be read.");
    return check;
  }
  BackgroundSha256 digest;
  auto digesting = std::make_unique<DigestingFile>(std::move(raw), digest);
  DigestingFile& drain = *digesting;
  TextReader reader(std::move(digesting));
  CheckingHandler handler(session.ownNumber);
  const ReadResult result = ReadDatafile(reader, session.ownNumber, handler);
  drain.DrainRest();

  check.sender = result.sender;
  check.digest = digest.HexDigest();
  check.time = handler.time;
  check.date = handler.date;
  // The first reason in this order: the sender, the ledger, then the
  // file's sections in reading order.
  if (result.outcome != ReadOutcome::kNoDataBegin) {
    if (!handler.senderRefusal.empty()) {
      check.refusal = handler.senderRefusal;
    } else if (ledger.Holds(check.digest)) {
      check.refusal = Reason("This datafile was imported before.");
    } else if (!handler.firstSectionRefusal.empty()) {
      check.refusal = handler.firstSectionRefusal;
    } else if (reader.Failed()) {
      check.refusal = Reason("The datafile cannot be read.");
    }
  }
  if (check.refusal.empty()) check.refusal = EndingRefusal(result);
  return check;
}

}  // namespace tavik
