/*
 * Finds a datafile in the working directory that a round has yet to carry, and copies it line by
 * line into another writer with the round's header lines and a filtered news section.
 * LookAtHandExport runs a check handler over the whole file and returns a HandExport only when the
 * read is complete and the sender is the own player. CopyHandExport then reads the file again with
 * a small state machine; of the HandExport it uses only the path.
 */
#include "round/hand_export.h"

#include <algorithm>

#include "datafile/datafile_reader.h"
#include "exchange/shared_files.h"
#include "journal/journal.h"
#include "textfile/present_file.h"
#include "textfile/text_reader.h"

namespace tavik {
namespace {

// Checks the own datafile whole, and its news against the news file's lines.
class HandExportCheck final : public PassingHandler {
 public:
  HandExportCheck(std::int32_t own, TextReader* newsFile) : own_(own), newsFile_(newsFile) {
    for (int n = 0; newsFile_ && n < kNewsHeaderLines && !newsFile_->AtEnd(); ++n) {
      newsFile_->SkipLine();
    }
  }
  bool OnDataBegin(std::int32_t sender) override {
    own = sender == own_;
    return own;
  }
  bool OnSectionLine(Section section, std::string_view line) override {
    if (section != Section::kNews) return true;
    ++newsLines;
    // The two files are walked in step until the first difference, after which the flag stays
    // false. The datafile's news must be the beginning of the news file: a, b, c against a, b, c,
    // d matches, while a, b, c, d against a, b, c meets AtEnd and does not.
    if (newsFile_ && sameAsNewsFile) {
      sameAsNewsFile = !newsFile_->AtEnd() && newsFile_->ReadLineView() == line;
    }
    return true;
  }

  bool own = false;
  std::size_t newsLines = 0;
  bool sameAsNewsFile = true;

 private:
  std::int32_t own_;
  TextReader* newsFile_;
};

// Where a line of the datafile stands in its grammar, as far as the copy
// needs to know: a mail block or the @STATS lines are copied as they are,
// whatever keywords they hold.
enum class Part { kHeader, kBody, kStats, kMail, kNews, kOtherSection, kDone };

}  // namespace

LookedAtHandExport LookAtHandExport(ExchangeSession& session,
                                    const std::vector<std::string>& carried) {
  const std::string path = session.WorkFile(kDatafileName);
  if (session.files.Missing(path)) return {};
  const auto digest = DigestOfFile(session.files, path);
  // An hourly round finds the same TKDATA.OUT again and again: known by its
  // digest, it is read no further.
  if (digest && std::find(carried.begin(), carried.end(), *digest) != carried.end()) return {};
  auto reader = TextReader::Open(session.files, path);
  if (!digest || !reader) {
    return {Status::Failed(FileOperation::kReading, kDatafileName, session.files.LastFailure()),
            std::nullopt};
  }
  auto newsFile = TextReader::Open(session.files, session.HostFile(kNewsFile));
  HandExportCheck check(session.ownNumber, newsFile.get());
  const ReadResult read = ReadDatafile(*reader, session.ownNumber, check);
  // A failed read must be told before the outcome is looked at, or it would be returned as a file
  // that is simply not a whole datafile, with no failure in the status.
  if (reader->Failed()) {
    return {Status::Failed(FileOperation::kReading, kDatafileName, session.files.LastFailure()),
            std::nullopt};
  }
  if (read.outcome != ReadOutcome::kComplete || !check.own) return {};
  // Without a news file the check's flag is still true, hence the test of newsFile as well.
  return {{}, HandExport{path, *digest, check.newsLines, newsFile && check.sameAsNewsFile}};
}

Status CopyHandExport(ExchangeSession& session, const HandExport& hand, const RoundHeader& header,
                      const NewsSelection& news, TextWriter& out) {
  auto reader = TextReader::Open(session.files, hand.path);
  const auto unread = [&session] {
    return Status::Failed(FileOperation::kReading, kDatafileName, session.files.LastFailure());
  };
  if (!reader) return unread();
  Part part = Part::kHeader;
  std::string_view sectionEnd;
  int statsLeft = 0;
  std::size_t newsLine = 0;
  std::string line;
  while (part != Part::kDone && !reader->AtEnd()) {
    reader->ReadLine(line);
    switch (part) {
      case Part::kHeader:
        if (line.starts_with(kNamePrefix)) {
          out.WriteLine(std::string(kNamePrefix) + header.name);
          // The new name takes the old line's place, so the old line must not reach the write
          // below.
          continue;
        }
        out.WriteLine(line);
        if (line.starts_with(kDatePrefix)) WriteRoundHeaderLines(out, header);
        if (IsKeywordLine(line, kDataBegin)) part = Part::kBody;
        continue;
      case Part::kStats:
        out.WriteLine(line);
        // These lines have no end keyword: with statsLeft at 3, the third line brings it to 0 and
        // the one after is body again.
        if (--statsLeft == 0) part = Part::kBody;
        continue;
      case Part::kMail:
        out.WriteLine(line);
        if (IsKeywordLine(line, kMailEnd)) part = Part::kBody;
        continue;
      case Part::kNews:
        // The end keyword is tested before the count, so it is copied whatever `news` selects and
        // takes no index. Each other line advances newsLine, left out or not, which keeps it the
        // line's place in the section.
        if (IsKeywordLine(line, sectionEnd)) {
          out.WriteLine(line);
          part = Part::kBody;
        } else if (news.Carries(newsLine++)) {
          out.WriteLine(line);
        }
        continue;
      case Part::kOtherSection:
        out.WriteLine(line);
        if (IsKeywordLine(line, sectionEnd)) part = Part::kBody;
        continue;
      case Part::kBody:
        // This break leaves only the switch, so body lines alone reach the keyword tests below;
        // the other cases go on with the loop's next line.
        break;
      case Part::kDone:
        continue;
    }
    out.WriteLine(line);
    if (IsKeywordLine(line, kDataEnd)) {
      part = Part::kDone;
    } else if (IsKeywordLine(line, kStats)) {
      part = Part::kStats;
      statsLeft = kStatsLineCount;
    } else if (IsKeywordLine(line, kMailBegin)) {
      part = Part::kMail;
    } else {
      for (const SectionRow& row : kSectionTable) {
        if (!IsKeywordLine(line, row.start)) continue;
        // A view of the table's text, not of `line`, which the next ReadLine overwrites.
        sectionEnd = row.end;
        part = row.section == Section::kNews ? Part::kNews : Part::kOtherSection;
      }
    }
  }
  // By now `out` can hold a part of the copy, so after this status its content must not pass as a
  // datafile.
  if (reader->Failed()) return unread();
  return {};
}

}  // namespace tavik
