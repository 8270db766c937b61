#include "exchange/export_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "datafile/datafile_format.h"
#include "exchange/export_blocks.h"
#include "exchange/journal_steps.h"
#include "exchange/marks.h"
#include "exchange/shared_files.h"
#include "hostdata/player_file.h"
#include "hostdata/world_lock.h"
#include "journal/staging_writer.h"
#include "platform/name_lookup.h"
#include "textfile/file_exists.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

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

std::string ExportPath(ExchangeSession& session, const ExportOptions& options) {
  if (options.dir.empty() || options.dir == ".") return session.WorkFile(options.name);
  const std::string dir = options.dir.ends_with('/') ? options.dir : options.dir + "/";
  return ResolvePath(session.files, dir + options.name);
}

ExportedDatafile ExportDatafile(ExchangeSession& session, const ExportOptions& options) {
  ExportedDatafile exported;
  FileSystem& files = session.files;
  const LocalTime now = session.clock.Now();
  const std::string outPath = ExportPath(session, options);
  const std::optional<FileStatus> garden = files.Stat(session.HostFile(kGardenFile));
  const bool gardenIsDatafile = SameAsGarden(garden, files.Stat(outPath));
  const Status notWritten = Status::Failed(FileOperation::kWriting, options.name);

  Journal journal;
  journal.kind = JournalKind::kExport;
  journal.name = options.name;
  journal.datafile = outPath;
  // Before the journal is written nothing has changed: the staged files
  // only go again, and the marks are the ones the export found, so that the
  // next export carries what this one did not publish.
  const HighWaterMarks marksFound = session.marks;
  const auto abandon = [&](Status failure) {
    if (!journal.datafileTemp.empty()) files.Remove(journal.datafileTemp);
    for (const JournalStaged& entry : journal.staged) files.Remove(entry.tempPath);
    session.marks = marksFound;
    exported.failure = std::move(failure);
    return exported;
  };

  auto file = StagingWriter::Begin(files, outPath, false);
  if (!file) return abandon(notWritten);
  TextWriter out(*file);
  WriteDatafileStart(out, session.ownNumber, now, session.workingRecord);
  ExportBlocks writer(session, out, options.news);
  if (!writer.WriteBlocks()) return abandon(writer.Failure());
  out.WriteLine(kDataEnd);
  exported.newsLinesRead = writer.NewsLinesRead();
  if (options.publish &&
      !options.publish(writer.CarriesBlocks(), StatsLinesOf(session.workingRecord))) {
    // Dropped unstaged, and nothing was deleted, so the garden read stands.
    exported.published = false;
    const HighWaterMarks before = session.marks;
    if (Status taken = TakeMarks(session, writer.GardenEnd()); !taken.Ok()) return abandon(taken);
    if (session.marks != before) {
      if (Status saved = SaveMarks(session); !saved.Ok()) {
        exported.survived.push_back(std::move(saved));
      }
    }
    return exported;
  }
  const auto datafile =
      out.Flush() ? file->Stage(StagedRole::kKeepIfChanged, std::nullopt) : std::nullopt;
  if (!datafile) return abandon(notWritten);
  // A link is replaced where it leads.
  journal.datafile = datafile->target;
  journal.datafileTemp = datafile->tempPath;
  journal.datafileDigest = datafile->stagedDigest;
  journal.mail = writer.CarriedMail();

  // The marks of the shared files as they will stand after the export: the
  // datafile's rename and the mail deletes change them only where a link
  // makes the garden one of those files.
  const std::vector<JournalStaged> datafileOnly{*datafile};
  if (Status taken =
          TakeMarks(session, gardenIsDatafile ? nullptr : writer.GardenEnd(), &datafileOnly);
      !taken.Ok()) {
    return abandon(taken);
  }
  for (const JournalMail& mail : journal.mail) {
    if (SameAsGarden(garden, files.Stat(mail.path))) {
      session.marks.gardenMark1.clear();
      session.marks.gardenMark2.clear();
    }
  }
  if (auto marks = StageMarks(session)) {
    journal.staged.push_back(std::move(*marks));
  } else {
    exported.survived.push_back(Status::Failed(FileOperation::kWriting, kMarksFileName));
  }
  if (options.stageExtra) {
    if (Status extra = options.stageExtra(journal.staged, exported.newsLinesRead); !extra.Ok()) {
      return abandon(extra);
    }
  }
  // Writing the journal flushes its own directory; a file staged in another
  // must have its name on disk before the journal names it.
  const std::string journalPath = JournalPath(session);
  std::vector<std::string> elsewhere;
  for (const JournalStaged& entry : journal.staged) {
    if (WithoutDotSteps(DirectoryOf(entry.tempPath)) != WithoutDotSteps(DirectoryOf(journalPath))) {
      elsewhere.push_back(entry.tempPath);
    }
  }
  if (Status flushed = FlushDirectoriesOf(files, elsewhere); !flushed.Ok()) return abandon(flushed);
  if (!WriteJournalStart(files, journalPath, journal)) {
    return abandon(Status::Failed(FileOperation::kWriting, kJournalFileName));
  }

  // The commit: once the datafile has its name on disk, every carried mail
  // line is safe in it.
  if (!files.Rename(journal.datafileTemp, journal.datafile)) {
    JournalSteps(session, journal).Undo({});
    session.marks = marksFound;
    exported.failure = notWritten;
    return exported;
  }
  if (!files.SyncDirectory(DirectoryOf(journal.datafile))) {
    // In place but perhaps not on disk: the journal stays, and the next
    // recovery finishes the export once it finds the datafile.
    exported.failure = notWritten;
    return exported;
  }
  JournalSteps steps(session, journal);
  steps.PutStagedInPlace();
  const std::string stagedChanged = steps.Changed();
  steps.DeleteCopiedMail();
  steps.Conclude(false);
  if (!stagedChanged.empty()) {
    exported.survived.push_back(Status::Failed(FileOperation::kWriting, stagedChanged));
  } else if (!steps.Changed().empty()) {
    // The game added mail since it was copied: that file stays whole.
    exported.survived.push_back(Status::Failed(FileOperation::kDeleting, steps.Changed()));
  }
  if (!steps.Failure().Ok()) exported.survived.push_back(steps.Failure());
  return exported;
}

ExportResult RunExport(ExchangeSession& session, const OverwriteQuestion& mayOverwrite,
                       const ExportOptions& options, ExportedDatafile* exportedTo) {
  Console& console = session.console;
  const auto lock = EnterWorld(session, true);
  if (!lock) return Refused(ExportRefusal::kHalted);
  if (FileExists(session.files, ExportPath(session, options)) && !mayOverwrite()) {
    return Refused(ExportRefusal::kDatafileKept);
  }

  ShowProgress(console, "`0Exporting player " + IntToText(session.ownNumber) + "'s data...");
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

  const ExportedDatafile exported = ExportDatafile(session, options);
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
    WriteColourLine(console, kDatafileExistsText);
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
