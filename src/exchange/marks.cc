/*
 * Takes eight remembered lines out of four shared text files and keeps them, one to a line, in
 * TAVIKL.DAT. A take collects into a local set and hands it to session.marks once all four files
 * have been dealt with, so a failure midway changes nothing. A save writes a replacement beside
 * the file, then commits it at once or stages it for a journal. session.marks is the working set,
 * while session.marksInFile is what this run last loaded from the file or committed to it;
 * comparing the file with the latter shows a change made elsewhere.
 */
#include "exchange/marks.h"

#include <array>
#include <memory>

#include "exchange/shared_files.h"
#include "journal/staging_writer.h"
#include "textfile/present_file.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

constexpr int kBoardMarkLine = 17;

// The marks in the order TAVIKL.DAT keeps them.
std::array<std::string*, 8> MarksInFileOrder(HighWaterMarks& marks) {
  // Reading and writing both walk this array, so its order is the file format; reordering it would
  // load existing files into the wrong marks. The pointers lead into `marks`, which must outlive
  // the array.
  return {&marks.barMark1,    &marks.barMark2,    &marks.darkMark1, &marks.darkMark2,
          &marks.gardenMark1, &marks.gardenMark2, &marks.dirtMark1, &marks.dirtMark3};
}

// Where a shared file's content is read from: its staged new content when
// the journal holds one.
std::string PathOf(ExchangeSession& session, std::string_view name,
                   const std::vector<JournalStaged>* staged) {
  std::string path = session.HostFile(name);
  if (staged) {
    for (const JournalStaged& entry : *staged) {
      // SameFile is asked only when the paths differ as text, so a target spelled another way can
      // still match.
      if (entry.target == path || session.files.SameFile(entry.target, path)) {
        return entry.tempPath;
      }
    }
  }
  return path;
}

// A shared file that is missing leaves its marks empty; one that is there
// but cannot be read is a failure, never marks taken from nothing.
Status TakeBoardMarks(ExchangeSession& session, const std::string& path, std::string_view name,
                      std::string& mark1, std::string& mark2) {
  PresentFile<TextReader> opened = OpenTextIfPresent(session.files, path, name);
  // No file with an Ok status means it is missing. Either way the marks stay as the caller passed
  // them, which is empty in TakeMarks.
  if (!opened.file) return opened.status;
  TextReader& reader = *opened.file;
  for (int line = 1; line < kBoardMarkLine; ++line) reader.SkipLine();
  reader.ReadLine(mark1, kBoardLineLimit);
  reader.ReadLine(mark2, kBoardLineLimit);
  // Checked once, after the reads. The marks may be half filled by then, but TakeMarks drops its
  // whole set on a failure.
  return reader.Failed() ? Status::Failed(FileOperation::kReading, name) : Status();
}

// The garden can be very large; only its last two lines are wanted.
Status TakeGardenMarks(ExchangeSession& session, const std::string& path, std::string& mark1,
                       std::string& mark2) {
  PresentFile<SequentialFile> opened = OpenIfPresent(session.files, path, kGardenFile);
  if (!opened.file) return opened.status;
  LastTwoLines lines = ReadLastTwoLines(*opened.file, kBoardLineLimit);
  if (lines.failed) return Status::Failed(FileOperation::kReading, kGardenFile);
  mark1 = std::move(lines.secondLast);
  mark2 = std::move(lines.last);
  return {};
}

Status TakeDirtMarks(ExchangeSession& session, const std::string& path, std::string& mark1,
                     std::string& mark3) {
  PresentFile<TextReader> opened = OpenTextIfPresent(session.files, path, kDirtFile);
  if (!opened.file) return opened.status;
  TextReader& reader = *opened.file;
  reader.ReadLine(mark1, kBoardLineLimit);
  reader.SkipLine();
  reader.ReadLine(mark3, kBoardLineLimit);
  return reader.Failed() ? Status::Failed(FileOperation::kReading, kDirtFile) : Status();
}

// The eight marks as TAVIKL.DAT holds them.
Status ReadMarks(const FileSystem& files, TextReader& reader, HighWaterMarks& marks) {
  // A file with fewer than eight lines is no failure; the marks past its end come out empty.
  for (std::string* mark : MarksInFileOrder(marks)) reader.ReadLine(*mark, kBoardLineLimit);
  if (!reader.Failed()) return {};
  return Status::Failed(FileOperation::kReading, kMarksFileName, files.LastFailure());
}

// TAVIKL.DAT's new content, written beside it; nullptr when it cannot be.
std::unique_ptr<StagingWriter> WriteMarksBeside(ExchangeSession& session, BeforeDigest before) {
  auto file = StagingWriter::Begin(session.files, session.WorkFile(kMarksFileName), before);
  if (!file) return nullptr;
  TextWriter writer(*file);
  for (const std::string* mark : MarksInFileOrder(session.marks)) writer.WriteLine(*mark);
  // The WriteLine calls above are not checked one by one, so a write that failed has to show here,
  // before the file is handed on.
  if (!writer.Flush()) return nullptr;
  return file;
}

}  // namespace

Status TakeMarks(ExchangeSession& session, const LastTwoLines* gardenEnd,
                 const std::vector<JournalStaged>* staged) {
  HighWaterMarks marks;
  Status taken = TakeBoardMarks(session, PathOf(session, kBarFile, staged), kBarFile,
                                marks.barMark1, marks.barMark2);
  if (taken.Ok()) {
    taken = TakeBoardMarks(session, PathOf(session, kDarkBarFile, staged), kDarkBarFile,
                           marks.darkMark1, marks.darkMark2);
  }
  // Lines handed over by the caller win: GARDEN.TXT is then not opened, and a staged copy of it is
  // not looked up.
  if (taken.Ok() && gardenEnd) {
    marks.gardenMark1 = gardenEnd->secondLast;
    marks.gardenMark2 = gardenEnd->last;
  } else if (taken.Ok()) {
    taken = TakeGardenMarks(session, PathOf(session, kGardenFile, staged), marks.gardenMark1,
                            marks.gardenMark2);
  }
  if (taken.Ok()) {
    taken = TakeDirtMarks(session, PathOf(session, kDirtFile, staged), marks.dirtMark1,
                          marks.dirtMark3);
  }
  if (taken.Ok()) session.marks = std::move(marks);
  return taken;
}

Status SaveMarks(ExchangeSession& session) {
  // Put in place at once, so no digest of the old file is wanted.
  auto file = WriteMarksBeside(session, BeforeDigest::kSkip);
  if (!file || !file->Commit()) {
    return Status::Failed(FileOperation::kWriting, kMarksFileName, session.files.LastFailure());
  }
  // Set only after the commit. When a save fails, this still matches the old file, so
  // FollowMarksFile sees no change and keeps the unsaved marks.
  session.marksInFile = session.marks;
  return {};
}

std::optional<JournalStaged> StageMarks(ExchangeSession& session) {
  auto file = WriteMarksBeside(session, BeforeDigest::kTake);
  if (!file) return std::nullopt;
  // marksInFile is left alone, because staging has not yet put the new content in place.
  return file->Stage(StagedRole::kKeepIfChanged);
}

StateLoad LoadMarks(ExchangeSession& session) {
  const std::string path = session.WorkFile(kMarksFileName);
  PresentFile<TextReader> opened = OpenTextIfPresent(session.files, path, kMarksFileName);
  // The second field is `missing`: true when there is no file and no failure either.
  if (!opened.file) return {opened.status, opened.status.Ok()};
  HighWaterMarks inFile;
  if (Status read = ReadMarks(session.files, *opened.file, inFile); !read.Ok()) return {read};
  session.marks = inFile;
  session.marksInFile = inFile;
  return {};
}

Status FollowMarksFile(ExchangeSession& session) {
  const std::string path = session.WorkFile(kMarksFileName);
  PresentFile<TextReader> opened = OpenTextIfPresent(session.files, path, kMarksFileName);
  if (!opened.file) return opened.status;
  HighWaterMarks inFile;
  if (Status read = ReadMarks(session.files, *opened.file, inFile); !read.Ok()) return read;
  // Compared with what the file last held, not with session.marks, which may be newer than the
  // file after a failed save.
  if (inFile == session.marksInFile) return {};
  session.marks = inFile;
  session.marksInFile = inFile;
  return {};
}

Status RenewMarks(ExchangeSession& session) {
  if (Status taken = TakeMarks(session); !taken.Ok()) return taken;
  return SaveMarks(session);
}

}  // namespace tavik
