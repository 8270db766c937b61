/*
 * Writes the mail, bar, news, dark bar, garden and dirt blocks of a datafile, in that order, each
 * read straight from its host file. The session's marks decide where the boards and the garden
 * start and whether the dirt goes at all; they are only read here. A missing host file leaves its
 * block out, while one that cannot be read stops the chain and stays in failure_ for WriteBlocks
 * to return. Mail sizes, the news count and the garden's last lines are kept for the caller.
 */
#include "exchange/export_blocks.h"

#include <algorithm>

#include "console/text.h"
#include "exchange/shared_files.h"
#include "hostdata/host_files.h"
#include "textfile/byte_count.h"
#include "textfile/file_exists.h"

namespace tavik {

bool ExportBlocks::CopyRest(TextReader& reader, std::string_view name, LastTwoLinesSeen* seen,
                            std::size_t* count) {
  // Takes whole runs of lines where the reader offers them and single lines otherwise. Both
  // branches must feed `seen` and `count` alike, or the garden's end and the news count would
  // depend on how the text was read.
  while (!reader.AtEnd()) {
    const std::string_view run = reader.ReadCleanLines(kTextLimit, false);
    if (run.empty()) {
      const std::string_view line = reader.ReadLineView();
      if (seen) seen->Line(line);
      if (count) ++*count;
      out_.WriteLine(line);
    } else {
      if (seen) seen->Lines(run);
      // A CR always ends a line, so a run holds one per line.
      if (count) *count += CountByte(run, kCarriageReturn);
      out_.WriteLines(run);
    }
  }
  return !reader.Failed() || Unread(name);
}

bool ExportBlocks::WriteMail() {
  for (std::int32_t m = 0; m < kPlayerCount; ++m) {
    if (m == session_.ownNumber) continue;
    const std::string name = MailFileName(m);
    const std::string path = session_.HostFile(name);
    if (!FileExists(session_.files, path)) continue;
    // The size before the copy: should the game add to the file meanwhile,
    // the sizes differ and the file is kept.
    const auto status = session_.files.Stat(path);
    // Mail sent at 120 bytes and still 120 bytes long is skipped; once it has grown to 150, the
    // whole file goes out again.
    if (status && SentBefore(path, status->size)) continue;
    auto reader = TextReader::Open(session_.files, path);
    if (!reader || !status) continue;  // not carried, so not deleted either
    BeginBlock(std::string(kMailBegin) + " " + IntToText(m));
    if (!CopyRest(*reader, name)) return false;
    out_.WriteLine(kMailEnd);
    // Noted only after the whole file and its end keyword are written, because the export deletes
    // what is listed here.
    carriedMail_.push_back({path, status->size});
  }
  return true;
}

bool ExportBlocks::SentBefore(const std::string& path, std::uint64_t size) const {
  return std::any_of(sentBefore_.begin(), sentBefore_.end(), [&](const JournalMail& sent) {
    return sent.path == path && sent.size == size;
  });
}

bool ExportBlocks::WriteBoardBlock(std::string_view board, const std::string& mark1,
                                   const std::string& mark2, Section section) {
  const std::string path = session_.HostFile(board);
  auto reader = TextReader::Open(session_.files, path);
  if (!reader) return Absent(path, board);
  // The remembered entry's place: the lowest of the first eight two-line
  // entries whose lines, as their first 80 characters, equal the marks.
  std::string first;
  int found = 0;
  // The last entry is not tried, as nothing would follow it. A board whose marks are still its
  // last two lines therefore gives found == 0 and no block.
  for (int k = 1; k <= (kBoardLines / 2) - 1 && found == 0; ++k) {
    reader->ReadLine(first);
    reader->ReadLine(line_);
    if (Bounded(first, kBoardLineLimit) == mark1 && Bounded(line_, kBoardLineLimit) == mark2) {
      found = k;
    }
  }
  if (found == 0) return !reader->Failed() || Unread(board);
  BeginBlock(RowOf(section).start);
  for (int n = 2 * found + 1; n <= kBoardLines; ++n) {
    reader->ReadLine(line_);
    out_.WriteLine(line_);
  }
  out_.WriteLine(RowOf(section).end);
  return !reader->Failed() || Unread(board);
}

bool ExportBlocks::WriteNewsBlock() {
  const std::string path = session_.HostFile(kNewsFile);
  auto reader = TextReader::Open(session_.files, path);
  if (!reader) return Absent(path, kNewsFile);
  for (int n = 0; n < kNewsHeaderLines; ++n) reader->SkipLine();
  if (reader->AtEnd()) return !reader->Failed() || Unread(kNewsFile);
  if (!news_.CarriesEvery()) return CopySelectedNews(*reader);
  BeginBlock(RowOf(Section::kNews).start);
  if (!CopyRest(*reader, kNewsFile, nullptr, &newsLinesRead_)) return false;
  out_.WriteLine(RowOf(Section::kNews).end);
  return true;
}

bool ExportBlocks::CopySelectedNews(TextReader& reader) {
  bool open = false;
  // The count advances in the loop header so that lines skipped by `continue` are counted too;
  // Carries goes by the line's place after the news header, from 0.
  for (; !reader.AtEnd(); ++newsLinesRead_) {
    const std::string_view line = reader.ReadLineView();
    if (!news_.Carries(newsLinesRead_)) continue;
    // The block opens at the first carried line, so a selection that matches nothing writes no
    // empty block.
    if (!open) BeginBlock(RowOf(Section::kNews).start);
    open = true;
    out_.WriteLine(line);
  }
  if (reader.Failed()) return Unread(kNewsFile);
  if (open) out_.WriteLine(RowOf(Section::kNews).end);
  return true;
}

bool ExportBlocks::WriteGardenBlock() {
  const std::string path = session_.HostFile(kGardenFile);
  auto reader = TextReader::Open(session_.files, path);
  if (!reader) return Absent(path, kGardenFile);
  const HighWaterMarks& marks = session_.marks;
  LastTwoLinesSeen seen(kBoardLineLimit);
  // Lines are compared by their first 80 characters; the line before the
  // first one counts as empty.
  bool previousIsMark1 = marks.gardenMark1.empty();
  while (!reader->AtEnd()) {
    const std::string_view current = reader->ReadLineView(kBoardLineLimit);
    seen.Line(current);
    const bool currentIsMark1 = current == marks.gardenMark1;
    // The file's last two lines are never the place: nothing would follow.
    if (previousIsMark1 && current == marks.gardenMark2 && !reader->AtEnd()) {
      BeginBlock(RowOf(Section::kGarden).start);
      if (!CopyRest(*reader, kGardenFile, &seen)) return false;
      out_.WriteLine(RowOf(Section::kGarden).end);
      // `seen` took the lines of the search as well as those copied, so the result is right even
      // when just one line followed the marks.
      gardenEnd_ = seen.Result();
      return true;
    }
    previousIsMark1 = currentIsMark1;
  }
  if (reader->Failed()) return Unread(kGardenFile);
  // Without a match no block is written, but the garden was read to its end, so its last two lines
  // still hold.
  gardenEnd_ = seen.Result();
  return true;
}

bool ExportBlocks::WriteDirtBlock() {
  const std::string path = session_.HostFile(kDirtFile);
  std::string line1;
  std::string line3;
  {
    auto reader = TextReader::Open(session_.files, path);
    if (!reader) return Absent(path, kDirtFile);
    reader->ReadLine(line1, kBoardLineLimit);
    reader->SkipLine();
    reader->ReadLine(line3, kBoardLineLimit);
    if (reader->Failed()) return Unread(kDirtFile);
  }
  if (line1 == session_.marks.dirtMark1 && line3 == session_.marks.dirtMark3) return true;
  // The check has read past the first lines, and a changed dirt file is sent whole, so it is
  // opened again from the top. Failing to open now is an error, even if the file has gone missing.
  auto reader = TextReader::Open(session_.files, path);
  if (!reader) return Unread(kDirtFile);
  BeginBlock(RowOf(Section::kDirt).start);
  if (!CopyRest(*reader, kDirtFile)) return false;
  out_.WriteLine(RowOf(Section::kDirt).end);
  return true;
}

Status ExportBlocks::WriteBlocks() {
  const HighWaterMarks& marks = session_.marks;
  const bool written =
      WriteMail() && WriteBoardBlock(kBarFile, marks.barMark1, marks.barMark2, Section::kBar) &&
      WriteNewsBlock() &&
      WriteBoardBlock(kDarkBarFile, marks.darkMark1, marks.darkMark2, Section::kDarkBar) &&
      WriteGardenBlock() && WriteDirtBlock();
  return written ? Status() : failure_;
}

}  // namespace tavik
