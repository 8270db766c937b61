#include "exchange/import_ledger.h"

#include "console/text.h"
#include "exchange/datafile_format.h"
#include "exchange/staging_writer.h"
#include "hostdata/host_files.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {

ImportLedger ImportLedger::Load(ExchangeSession& session) {
  ImportLedger ledger;
  auto reader = TextReader::Open(session.files, session.WorkFile(kLedgerFileName));
  if (!reader) return ledger;
  std::string line;
  while (!reader->AtEnd()) {
    reader->ReadLine(line);
    ledger.lines_.push_back(line);
  }
  if (ledger.lines_.size() > kLedgerKeptLines) {
    ledger.lines_.erase(ledger.lines_.begin(),
                        ledger.lines_.end() - static_cast<std::ptrdiff_t>(kLedgerKeptLines));
  }
  return ledger;
}

bool ImportLedger::Holds(std::string_view digest) const {
  for (const std::string& line : lines_) {
    if (PickWord(line, 2) == digest) return true;
  }
  return false;
}

void ImportLedger::Add(std::int32_t sender, std::string_view digest, std::string_view time,
                       std::string_view date) {
  std::string line = IntToText(sender) + " " + std::string(digest);
  for (const std::string_view part : {time, date}) {
    if (!part.empty()) line += " " + std::string(part);
  }
  lines_.push_back(std::move(line));
  if (lines_.size() > kLedgerKeptLines) lines_.erase(lines_.begin());
}

bool ImportLedger::Record(ExchangeSession& session, std::int32_t sender, std::string_view digest,
                          std::string_view time, std::string_view date) {
  Add(sender, digest, time, date);
  auto file = session.files.BeginReplace(session.WorkFile(kLedgerFileName));
  if (!file) return false;
  TextWriter writer(*file);
  for (const std::string& kept : lines_) writer.WriteLine(kept);
  return writer.Flush() && file->Commit();
}

std::optional<JournalStaged> ImportLedger::Stage(ExchangeSession& session, std::int32_t sender,
                                                 std::string_view digest, std::string_view time,
                                                 std::string_view date) {
  Add(sender, digest, time, date);
  auto file = StagingWriter::Begin(session.files, session.WorkFile(kLedgerFileName));
  if (!file) return std::nullopt;
  TextWriter writer(*file);
  for (const std::string& kept : lines_) writer.WriteLine(kept);
  if (!writer.Flush()) return std::nullopt;
  return file->Stage(StagedRole::kKeepIfChanged, std::nullopt);
}

}  // namespace tavik
