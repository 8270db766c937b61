#include "exchange/import_ledger.h"

#include <algorithm>

#include "console/text.h"
#include "datafile/datafile_format.h"
#include "hostdata/host_files.h"
#include "journal/staging_writer.h"
#include "textfile/present_file.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {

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
                       std::string_view date) {
  // Appended in place rather than joined with operator+, which GCC 12 at -O3
  // flags with a false overlap warning.
  std::string line = IntToText(sender);
  line.append(" ").append(digest);
  for (const std::string_view part : {time, date}) {
    if (!part.empty()) line.append(" ").append(part);
  }
  digests_.insert(std::string(digest));
  lines_.push_back(std::move(line));
}

// Every line was checked, however many the file held; only the rewrite
// drops the oldest.
void ImportLedger::WriteNewest(TextWriter& writer) const {
  const std::size_t first = lines_.size() - std::min(lines_.size(), kLedgerKeptLines);
  for (std::size_t i = first; i < lines_.size(); ++i) writer.WriteLine(lines_[i]);
}

std::optional<JournalStaged> ImportLedger::Stage(ExchangeSession& session, std::int32_t sender,
                                                 std::string_view digest, std::string_view time,
                                                 std::string_view date) {
  if (!read_.Ok()) return std::nullopt;  // its old lines would be lost
  Add(sender, digest, time, date);
  auto file = StagingWriter::Begin(session.files, session.WorkFile(kLedgerFileName));
  if (!file) return std::nullopt;
  TextWriter writer(*file);
  WriteNewest(writer);
  if (!writer.Flush()) return std::nullopt;
  return file->Stage(StagedRole::kKeepIfChanged, std::nullopt);
}

}  // namespace tavik
