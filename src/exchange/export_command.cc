#include "exchange/export_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "exchange/datafile_format.h"
#include "exchange/marks.h"
#include "exchange/shared_files.h"
#include "hostdata/player_file.h"
#include "hostdata/world_lock.h"
#include "textfile/file_exists.h"
#include "textfile/last_lines.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

// Writes one datafile from the host files, remembering which mail files it
// carries so that they are deleted only once the datafile is in place.
class DatafileWriter {
 public:
  DatafileWriter(ExchangeSession& session, TextWriter& out, const NewsSelection& news)
      : session_(session), out_(out), news_(news) {}

  // Each returns false when a host file could not be read to its end;
  // Failure() then names it.
  bool WriteMail();
  bool WriteBoardBlock(std::string_view board, const std::string& mark1, const std::string& mark2,
                       Section section);
  bool WriteNewsBlock();
  bool WriteGardenBlock();
  bool WriteDirtBlock();

  const std::vector<std::string>& CarriedMail() const { return carriedMail_; }
  bool CarriesBlocks() const { return blocks_ > 0; }
  std::size_t NewsLinesRead() const { return newsLinesRead_; }
  const Status& Failure() const { return failure_; }
  // The garden's last two lines when WriteGardenBlock read all of it, so the
  // marks need not read it again; nullptr when it did not.
  const LastTwoLines* GardenEnd() const { return gardenEnd_ ? &*gardenEnd_ : nullptr; }

 private:
  // Copies the reader's remaining lines, showing them to `seen` and counting
  // them in `count` when given; false on a failed read.
  bool CopyRest(TextReader& reader, std::string_view name, LastTwoLinesSeen* seen = nullptr,
                std::size_t* count = nullptr);
  bool Unread(std::string_view name) {
    failure_ = Status::Failed(FileOperation::kReading, name);
    return false;
  }

  // Copies the news lines that the selection carries, one at a time.
  bool CopySelectedNews(TextReader& reader);
  void BeginBlock(std::string_view keyword) {
    out_.WriteLine(keyword);
    ++blocks_;
  }

  ExchangeSession& session_;
  TextWriter& out_;
  const NewsSelection& news_;
  int blocks_ = 0;
  std::size_t newsLinesRead_ = 0;
  std::string line_;
  std::vector<std::string> carriedMail_;
  Status failure_;
  std::optional<LastTwoLines> gardenEnd_;
};

bool DatafileWriter::CopyRest(TextReader& reader, std::string_view name, LastTwoLinesSeen* seen,
                              std::size_t* count) {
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
      if (count) *count += static_cast<std::size_t>(std::count(run.begin(), run.end(), '\r'));
      out_.WriteLines(run);
    }
  }
  return !reader.Failed() || Unread(name);
}

bool DatafileWriter::WriteMail() {
  for (std::int32_t m = 0; m < kPlayerCount; ++m) {
    if (m == session_.ownNumber) continue;
    const std::string name = MailFileName(m);
    const std::string path = session_.HostFile(name);
    if (!FileExists(session_.files, path)) continue;
    auto reader = TextReader::Open(session_.files, path);
    if (!reader) continue;  // not carried, so not deleted either
    BeginBlock(std::string(kMailBegin) + " " + IntToText(m));
    if (!CopyRest(*reader, name)) return false;
    out_.WriteLine(kMailEnd);
    carriedMail_.push_back(path);
  }
  return true;
}

bool DatafileWriter::WriteBoardBlock(std::string_view board, const std::string& mark1,
                                     const std::string& mark2, Section section) {
  auto reader = TextReader::Open(session_.files, session_.HostFile(board));
  if (!reader) return true;
  // The remembered entry's place: the lowest of the first eight two-line
  // entries whose lines, as their first 80 characters, equal the marks.
  std::string first;
  int found = 0;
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

bool DatafileWriter::WriteNewsBlock() {
  auto reader = TextReader::Open(session_.files, session_.HostFile(kNewsFile));
  if (!reader) return true;
  for (int n = 0; n < kNewsHeaderLines; ++n) reader->SkipLine();
  if (reader->AtEnd()) return !reader->Failed() || Unread(kNewsFile);
  if (!news_.CarriesEvery()) return CopySelectedNews(*reader);
  BeginBlock(RowOf(Section::kNews).start);
  if (!CopyRest(*reader, kNewsFile, nullptr, &newsLinesRead_)) return false;
  out_.WriteLine(RowOf(Section::kNews).end);
  return true;
}

bool DatafileWriter::CopySelectedNews(TextReader& reader) {
  bool open = false;
  for (; !reader.AtEnd(); ++newsLinesRead_) {
    const std::string_view line = reader.ReadLineView();
    if (!news_.Carries(newsLinesRead_)) continue;
    if (!open) BeginBlock(RowOf(Section::kNews).start);
    open = true;
    out_.WriteLine(line);
  }
  if (reader.Failed()) return Unread(kNewsFile);
  if (open) out_.WriteLine(RowOf(Section::kNews).end);
  return true;
}

bool DatafileWriter::WriteGardenBlock() {
  auto reader = TextReader::Open(session_.files, session_.HostFile(kGardenFile));
  if (!reader) return true;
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
      gardenEnd_ = seen.Result();
      return true;
    }
    previousIsMark1 = currentIsMark1;
  }
  if (reader->Failed()) return Unread(kGardenFile);
  gardenEnd_ = seen.Result();
  return true;
}

bool DatafileWriter::WriteDirtBlock() {
  const std::string path = session_.HostFile(kDirtFile);
  std::string line1;
  std::string line3;
  {
    auto reader = TextReader::Open(session_.files, path);
    if (!reader) return true;
    reader->ReadLine(line1, kBoardLineLimit);
    reader->SkipLine();
    reader->ReadLine(line3, kBoardLineLimit);
    if (reader->Failed()) return Unread(kDirtFile);
  }
  if (line1 == session_.marks.dirtMark1 && line3 == session_.marks.dirtMark3) return true;
  auto reader = TextReader::Open(session_.files, path);
  if (!reader) return Unread(kDirtFile);
  BeginBlock(RowOf(Section::kDirt).start);
  if (!CopyRest(*reader, kDirtFile)) return false;
  out_.WriteLine(RowOf(Section::kDirt).end);
  return true;
}

// Whether GARDEN.TXT, as the export found it, is one of the files that the
// export then replaced or deleted, which only a link makes possible: its
// last two lines as the export read them are then not the garden's any more.
bool SameAsGarden(const std::optional<FileStatus>& garden, const std::optional<FileStatus>& other) {
  return garden && other && SameFile(*garden, *other);
}

ExportResult Failed(Status failure) {
  return {Outcome::kFailed, std::move(failure), ExportRefusal::kNone};
}

ExportResult Refused(ExportRefusal refusal) { return {Outcome::kRefused, {}, refusal}; }

}  // namespace

ExportedDatafile ExportDatafile(ExchangeSession& session, const ExportPlan& plan) {
  ExportedDatafile exported;
  const LocalTime now = session.clock.Now();
  const std::string outPath = plan.path.empty() ? session.WorkFile(kDatafileName) : plan.path;
  const std::string_view outName = plan.path.empty() ? kDatafileName : plan.name;
  const std::optional<FileStatus> garden = session.files.Stat(session.HostFile(kGardenFile));
  bool gardenChanged = SameAsGarden(garden, session.files.Stat(outPath));
  const Status notWritten = Status::Failed(FileOperation::kWriting, outName);
  auto file = session.files.BeginReplace(outPath);
  if (!file) {
    exported.failure = notWritten;
    return exported;
  }
  TextWriter out(*file);
  WriteDatafileStart(out, session.ownNumber, now, session.workingRecord);

  DatafileWriter writer(session, out, plan.news);
  const HighWaterMarks& marks = session.marks;
  const bool read =
      writer.WriteMail() &&
      writer.WriteBoardBlock(kBarFile, marks.barMark1, marks.barMark2, Section::kBar) &&
      writer.WriteNewsBlock() &&
      writer.WriteBoardBlock(kDarkBarFile, marks.darkMark1, marks.darkMark2, Section::kDarkBar) &&
      writer.WriteGardenBlock() && writer.WriteDirtBlock();
  if (!read) {
    exported.failure = writer.Failure();
    return exported;
  }
  out.WriteLine(kDataEnd);
  exported.newsLinesRead = writer.NewsLinesRead();
  if (plan.publish && !plan.publish(writer.CarriesBlocks(), StatsLinesOf(session.workingRecord))) {
    // Dropped unwritten; nothing was deleted, so the garden read stands.
    exported.published = false;
    const HighWaterMarks before = session.marks;
    TakeMarks(session, writer.GardenEnd());
    if (session.marks != before) {
      if (Status saved = SaveMarks(session); !saved.Ok()) {
        exported.survived.push_back(std::move(saved));
      }
    }
    return exported;
  }
  if (!out.Flush() || !file->Commit()) {
    exported.failure = notWritten;
    return exported;
  }

  // Only now is every carried mail line safe in the datafile on disk.
  for (const std::string& mail : writer.CarriedMail()) {
    gardenChanged = gardenChanged || SameAsGarden(garden, session.files.Stat(mail));
    if (!session.files.Remove(mail)) {
      exported.survived.push_back(
          Status::Failed(FileOperation::kDeleting, mail.substr(mail.rfind('/') + 1)));
    }
  }
  TakeMarks(session, gardenChanged ? nullptr : writer.GardenEnd());
  if (Status saved = SaveMarks(session); !saved.Ok()) exported.survived.push_back(std::move(saved));
  return exported;
}

ExportResult RunExport(ExchangeSession& session, const OverwriteQuestion& mayOverwrite,
                       const ExportPlan& plan, ExportedDatafile* exportedTo) {
  Console& console = session.console;
  const auto lock = EnterWorld(session, true);
  if (!lock) return Refused(ExportRefusal::kHalted);
  if (plan.path.empty() && FileExists(session.files, session.WorkFile(kDatafileName)) &&
      !mayOverwrite()) {
    return Refused(ExportRefusal::kDatafileKept);
  }

  WriteColour(console, "`0Exporting player " + IntToText(session.ownNumber) + "'s data...");
  {
    auto playerFile = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
    if (!playerFile) {
      return Failed(Status::Failed(FileOperation::kOpening, kPlayerFileName));
    }
    if (!playerFile->IsConverted()) {
      return Refused(ExportRefusal::kNotConverted);
    }
    if (!playerFile->Read(static_cast<std::uint64_t>(session.ownNumber), session.workingRecord)) {
      return Failed(Status::Failed(FileOperation::kReading, kPlayerFileName));
    }
  }

  ExportedDatafile exported = ExportDatafile(session, plan);
  if (exportedTo) *exportedTo = exported;
  if (!exported.failure.Ok()) return Failed(exported.failure);
  for (const Status& survived : exported.survived) ReportFailureOnOwnLine(console, survived);
  return {};
}

void ExportCommand(ExchangeSession& session) {
  Console& console = session.console;
  console.LineEnd();
  console.LineEnd();
  const ExportResult result = RunExport(session, [&console] {
    WriteColourLine(console, "`@TKDATA.OUT already exists!");
    console.LineEnd();
    WriteColourLine(console,
                    "`0If you have not sent his file, you risk losing any mail sent during that");
    WriteColourLine(console, "`0session.");
    console.LineEnd();
    WriteColour(console, "`!Overwrite?");
    if (!ReadYesNo(console)) return false;
    console.LineEnd();
    console.LineEnd();
    return true;
  });
  ShowExportResult(console, result);
}

void ShowExportResult(Console& console, const ExportResult& result) {
  switch (result.outcome) {
    case Outcome::kDone:
      WriteColourLine(console, "Done");
      console.LineEnd();
      WriteColourLine(console, "`!Export complete`8: `7TKDATA.OUT");
      WaitForKey(console);
      return;
    case Outcome::kRefused:
      // A declined question returns at once.
      if (result.refusal == ExportRefusal::kNotConverted) {
        FailProgress(console, kNotConvertedText);
      }
      return;
    case Outcome::kFailed:
      ShowFailure(console, result.failure);
      return;
  }
}

}  // namespace tavik
