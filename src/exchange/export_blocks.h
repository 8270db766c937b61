// The blocks of an exported datafile, each written from its host file as the
// high-water marks judge it; remembers which mail files it carried and at
// what size, so that they are deleted only once the datafile is in place,
// and only while the game has not added to them since.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile_format.h"
#include "exchange/exchange_session.h"
#include "exchange/news_selection.h"
#include "journal/journal.h"
#include "platform/status.h"
#include "textfile/last_lines.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {

class ExportBlocks {
 public:
  // `sentBefore`: mail files an earlier export carried but could not
  // delete, left out while they have the size they were sent at.
  ExportBlocks(ExchangeSession& session, TextWriter& out, const NewsSelection& news,
               const std::vector<JournalMail>& sentBefore = {})
      : session_(session), out_(out), news_(news), sentBefore_(sentBefore) {}

  // Every block after the statistics, in the datafile's order; the failure
  // names a host file that could not be read to its end.
  Status WriteBlocks();

  // The mail files carried, each with its size when it was copied.
  const std::vector<JournalMail>& CarriedMail() const { return carriedMail_; }
  bool CarriesBlocks() const { return blocks_ > 0; }
  // The news lines read, carried or not.
  std::size_t NewsLinesRead() const { return newsLinesRead_; }
  // The garden's last two lines when WriteGardenBlock read all of it, so the
  // marks need not read it again; nullptr when it did not.
  const LastTwoLines* GardenEnd() const { return gardenEnd_ ? &*gardenEnd_ : nullptr; }

 private:
  // Each returns false when a host file could not be read to its end, and
  // then notes it as the failure.
  bool WriteMail();
  bool WriteBoardBlock(std::string_view board, const std::string& mark1, const std::string& mark2,
                       Section section);
  bool WriteNewsBlock();
  bool WriteGardenBlock();
  bool WriteDirtBlock();
  bool SentBefore(const std::string& path, std::uint64_t size) const;
  // Copies the reader's remaining lines, showing them to `seen` and counting
  // them in `count` when given; false on a failed read.
  bool CopyRest(TextReader& reader, std::string_view name, LastTwoLinesSeen* seen = nullptr,
                std::size_t* count = nullptr);
  // Copies the news lines that the selection carries, one at a time.
  bool CopySelectedNews(TextReader& reader);
  void BeginBlock(std::string_view keyword) {
    out_.WriteLine(keyword);
    ++blocks_;
  }
  bool Unread(std::string_view name) {
    failure_ = Status::Failed(FileOperation::kReading, name);
    return false;
  }
  // After a file failed to open: true (nothing to carry) only when it is
  // missing; one that is there but cannot be read fails the export.
  bool Absent(const std::string& path, std::string_view name) {
    return session_.files.Missing(path) || Unread(name);
  }

  ExchangeSession& session_;
  TextWriter& out_;
  const NewsSelection& news_;
  const std::vector<JournalMail>& sentBefore_;
  int blocks_ = 0;
  std::size_t newsLinesRead_ = 0;
  std::string line_;
  std::vector<JournalMail> carriedMail_;
  Status failure_;
  std::optional<LastTwoLines> gardenEnd_;
};

}  // namespace tavik
