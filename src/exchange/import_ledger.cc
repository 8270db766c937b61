#include "exchange/import_ledger.h"

#include <tuple>

#include "console/text.h"
#include "datafile/datafile_format.h"
#include "hostdata/host_files.h"
#include "journal/staging_writer.h"
#include "textfile/present_file.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

// The word a ledger line holds for a header text it has not got.
constexpr std::string_view kNoText = "-";
// Word 5 of a line: the local date of its import.
constexpr int kImportDateWord = 5;

// A header text as one word of the line, so the words after it stay where
// they are.
std::string_view AsWord(std::string_view text) {
  return text.empty() || text.find(' ') != std::string_view::npos ? kNoText : text;
}

// A date written as "mm/dd/yyyy".
std::optional<LocalTime> ParseDate(std::string_view text) {
  constexpr std::string_view kForm = "00/00/0000";
  if (text.size() != kForm.size()) return std::nullopt;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (digit != (kForm[i] == '0')) return std::nullopt;
  }
  LocalTime date;
  date.month = TextToInt(text.substr(0, 2));
  date.day = TextToInt(text.substr(3, 2));
  date.year = TextToInt(text.substr(6, 4));
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
  return date;
}

bool MoreThanAYearBefore(const LocalTime& date, const LocalTime& today) {
  return std::tuple(date.year + 1, date.month, date.day) <
         std::tuple(today.year, today.month, today.day);
}

}  // namespace

bool LedgerLineOutlived(std::string_view line, const LocalTime& today) {
  const auto imported = ParseDate(PickWord(line, kImportDateWord));
  if (!imported || !MoreThanAYearBefore(*imported, today)) return false;
  const auto written = ParseDate(PickWord(line, kImportDateWord - 1));
  return !written || MoreThanAYearBefore(*written, today);
}

ImportLedger ImportLedger::Load(ExchangeSession& session) {
  ImportLedger ledger;
  PresentFile<TextReader> opened =
      OpenTextIfPresent(session.files, session.WorkFile(kLedgerFileName), kLedgerFileName);
  ledger.read_ = opened.status;
  if (!opened.file) return ledger;
  TextReader& reader = *opened.file;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    ledger.digests_.insert(std::string(PickWord(line, 2)));
    ledger.lines_.push_back(line);
  }
  if (reader.Failed()) {
    ledger = ImportLedger();
    ledger.read_ = Status::Failed(FileOperation::kReading, kLedgerFileName);
  }
  return ledger;
}

bool ImportLedger::Holds(std::string_view digest) const {
  return digests_.contains(std::string(digest));
}

void ImportLedger::Add(std::int32_t sender, std::string_view digest, std::string_view time,
                       std::string_view date, const LocalTime& today) {
  // Appended in place rather than joined with operator+, which GCC 12 at -O3
  // flags with a false overlap warning.
  std::string line = IntToText(sender);
  line.append(" ").append(digest);
  line.append(" ").append(AsWord(time));
  line.append(" ").append(AsWord(date));
  line.append(" ").append(DateText(today));
  digests_.insert(std::string(digest));
  lines_.push_back(std::move(line));
}

// Every line was checked, however many the file held; only the rewrite
// leaves out those whose datafiles can no longer come back.
void ImportLedger::WriteKept(TextWriter& writer, const LocalTime& today) const {
  for (const std::string& line : lines_) {
    if (!LedgerLineOutlived(line, today)) writer.WriteLine(line);
  }
}

std::optional<JournalStaged> ImportLedger::Stage(ExchangeSession& session, std::int32_t sender,
                                                 std::string_view digest, std::string_view time,
                                                 std::string_view date) {
  Note(session, sender, digest, time, date);
  return StageNoted(session);
}

void ImportLedger::Note(ExchangeSession& session, std::int32_t sender, std::string_view digest,
                        std::string_view time, std::string_view date) {
  Add(sender, digest, time, date, session.clock.Now());
}

std::optional<JournalStaged> ImportLedger::StageNoted(ExchangeSession& session) {
  if (!read_.Ok()) return std::nullopt;  // its old lines would be lost
  const LocalTime today = session.clock.Now();
  auto file = StagingWriter::Begin(session.files, session.WorkFile(kLedgerFileName));
  if (!file) return std::nullopt;
  TextWriter writer(*file);
  WriteKept(writer, today);
  if (!writer.Flush()) return std::nullopt;
  return file->Stage(StagedRole::kKeepIfChanged);
}

}  // namespace tavik
