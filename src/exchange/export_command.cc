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
#include "exchange/marks.h"
#include "exchange/shared_files.h"
#include "hostdata/player_file.h"
#include "hostdata/world_lock.h"
#include "journal/staging_writer.h"
#include "journal/transaction.h"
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

ExportStage StageExport(ExchangeSession& session, const ExportOptions& options, Journal& journal,
                        const std::function<Status()>& begin) {
  ExportStage stage;
  FileSystem& files = session.files;
  const LocalTime now = session.clock.Now();
  const std::string outPath = ExportPath(session, options);
  const std::optional<FileStatus> garden = files.Stat(session.HostFile(kGardenFile));
  const bool gardenIsDatafile = SameAsGarden(garden, files.Stat(outPath));
  const auto failed = [&](Status failure) {
    stage.failure = std::move(failure);
    return stage;
  };
  const auto notWritten = [&] {
    return Status::Failed(FileOperation::kWriting, options.name, files.LastFailure());
  };
  // The mail an earlier export sent but could not delete is left out of
  // this datafile while it is as it was sent, and deleted with this
  // export's own.
  const std::vector<JournalMail> sentBefore = journal.sent;

  auto file = StagingWriter::Begin(files, outPath, BeforeDigest::kSkip, StagedDigest::kSkip);
  if (!file) {
    stage.notBegun = true;
    return failed(notWritten());
  }
  // In a shared folder no start-up sweeps up what a kill leaves: the journal
  // names the temporary file before the first byte goes into it.
  if (options.role == StagedRole::kNewName) journal.temps.push_back(file->TempPath());
  if (begin) {
    if (Status begun = begin(); !begun.Ok()) return failed(begun);
  }
  TextWriter out(*file);
  WriteDatafileStart(out, session.ownNumber, now, session.workingRecord, options.round);
  ExportBlocks writer(session, out, options.news, sentBefore);
  if (Status written = writer.WriteBlocks(); !written.Ok()) return failed(written);
  out.WriteLine(kDataEnd);
  stage.newsLinesRead = writer.NewsLinesRead();
  if (options.publish &&
      !options.publish(writer.CarriesBlocks(), StatsLinesOf(session.workingRecord))) {
    // Dropped unstaged, and nothing was deleted, so the garden read stands.
    stage.published = false;
    file.reset();
    if (Status taken = TakeMarks(session, writer.GardenEnd()); !taken.Ok()) return failed(taken);
    return stage;
  }
  const auto datafile = out.Flush() ? file->Stage(options.role) : std::nullopt;
  if (!datafile) return failed(notWritten());
  stage.datafile = *datafile;
  journal.staged.push_back(*datafile);
  journal.mail = writer.CarriedMail();
  // Sent mail that changed since goes out again whole, and is then this
  // export's own to delete.
  std::erase_if(journal.sent, [&journal](const JournalMail& sent) {
    return std::any_of(journal.mail.begin(), journal.mail.end(),
                       [&sent](const JournalMail& mail) { return mail.path == sent.path; });
  });

  // The marks of the shared files as they will stand after the export: the
  // datafile's rename and the mail deletes change them only where a link
  // makes the garden one of those files.
  const std::vector<JournalStaged> datafileOnly{*datafile};
  if (Status taken =
          TakeMarks(session, gardenIsDatafile ? nullptr : writer.GardenEnd(), &datafileOnly);
      !taken.Ok()) {
    return failed(taken);
  }
  for (const JournalMail& mail : journal.mail) {
    if (SameAsGarden(garden, files.Stat(mail.path))) {
      session.marks.gardenMark1.clear();
      session.marks.gardenMark2.clear();
    }
  }
  return stage;
}

ExportedDatafile ExportDatafile(ExchangeSession& session, const ExportOptions& options) {
  ExportedDatafile exported;
  FileSystem& files = session.files;
  const std::string outPath = ExportPath(session, options);
  const auto notWritten = [&] {
    return Status::Failed(FileOperation::kWriting, options.name, files.LastFailure());
  };

  Journal journal;
  journal.kind = JournalKind::kExport;
  journal.name = options.name;
  journal.datafile = outPath;
  // The transaction carries the mail an earlier export sent but could not
  // delete.
  Transaction transaction(session, journal);
  transaction.SetNameAfter(options.nameAfter);
  // Before the commit nothing has changed: the staged files only go again,
  // and the marks are the ones the export found, so that the next export
  // carries what this one did not publish.
  const HighWaterMarks marksFound = session.marks;
  const auto abandon = [&](Status failure) {
    (void)transaction.Undo();
    session.marks = marksFound;
    exported.failure = std::move(failure);
    return exported;
  };

  // Only a datafile written where no sweep looks needs the journal first.
  std::function<Status()> begin;
  if (options.role == StagedRole::kNewName) begin = [&transaction] { return transaction.Begin(); };
  const ExportStage stage = StageExport(session, options, journal, begin);
  exported.notBegun = stage.notBegun;
  exported.newsLinesRead = stage.newsLinesRead;
  if (!stage.failure.Ok()) return abandon(stage.failure);
  if (!stage.published) {
    exported.published = false;
    (void)transaction.Undo();
    if (session.marks != marksFound) {
      if (Status saved = SaveMarks(session); !saved.Ok()) {
        exported.survived.push_back(std::move(saved));
      }
    }
    return exported;
  }
  const JournalStaged& datafile = stage.datafile;
  // A link is replaced where it leads.
  journal.datafile = datafile.target;

  // The marks commit with the datafile, or nothing does: marks left behind
  // would send the same board lines again.
  auto marks = StageMarks(session);
  if (!marks) {
    return abandon(Status::Failed(FileOperation::kWriting, kMarksFileName, files.LastFailure()));
  }
  journal.staged.push_back(std::move(*marks));
  if (options.stageExtra) {
    if (Status extra = options.stageExtra(journal.staged, exported.newsLinesRead); !extra.Ok()) {
      return abandon(extra);
    }
  }
  // The commit: once the journal says so on disk, every carried mail line
  // is safe in the datafile, whatever stops the steps after it.
  if (Status committed = transaction.Commit(); !committed.Ok()) return abandon(committed);
  if (Status placed = transaction.PutStagedInPlace(); !placed.Ok()) {
    // Committed, so the next start finishes it; but the datafile is not
    // in place until then.
    exported.unfinished = true;
    if (files.Stat(datafile.tempPath)) {
      exported.failure = notWritten();
    } else {
      exported.survived.push_back(placed);
    }
    return exported;
  }
  exported.name = NameOf(journal.staged.front().target);
  const std::size_t changedStaged = transaction.Changed().size();
  if (changedStaged > 0) {
    exported.survived.push_back(
        Status::Failed(FileOperation::kWriting, transaction.Changed().front()));
  }
  transaction.DeleteCopies();
  // A mail file the game added to since it was copied stays whole.
  if (changedStaged == 0 && transaction.Changed().size() > changedStaged) {
    exported.survived.push_back(
        Status::Failed(FileOperation::kDeleting, transaction.Changed()[changedStaged]));
  }
  for (const Status& undeleted : transaction.Undeleted()) exported.survived.push_back(undeleted);
  if (Status concluded = transaction.Conclude(); !concluded.Ok()) {
    exported.unfinished = true;
    exported.survived.push_back(concluded);
  }
  return exported;
}

ExportResult BeginExport(ExchangeSession& session) {
  ShowProgress(session.console,
               "`0Exporting player " + IntToText(session.ownNumber) + "'s data...");
  auto playerFile = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  if (!playerFile) {
    return Failed(
        Status::Failed(FileOperation::kOpening, kPlayerFileName, session.files.LastFailure()));
  }
  if (!playerFile->IsConverted()) return Refused(ExportRefusal::kNotConverted);
  if (!playerFile->Read(static_cast<std::uint64_t>(session.ownNumber), session.workingRecord)) {
    return Failed(
        Status::Failed(FileOperation::kReading, kPlayerFileName, session.files.LastFailure()));
  }
  return {};
}

ExportResult RunExport(ExchangeSession& session, const OverwriteQuestion& mayOverwrite,
                       const ExportOptions& options, ExportedDatafile* exportedTo) {
  Console& console = session.console;
  const auto lock = EnterWorld(session, Interrupted::kFinishFirst);
  if (!lock) return Refused(ExportRefusal::kHalted);
  if (FileExists(session.files, ExportPath(session, options)) && !mayOverwrite()) {
    return Refused(ExportRefusal::kDatafileKept);
  }

  if (ExportResult begun = BeginExport(session); begun.outcome != Outcome::kDone) return begun;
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
      EndProgress(console);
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
