#include "exchange/marks.h"

#include <array>
#include <memory>

#include "exchange/shared_files.h"
#include "journal/staging_writer.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

constexpr int kBoardMarkLine = 17;

// The marks in the order TAVIKL.DAT keeps them.
std::array<std::string*, 8> MarksInFileOrder(HighWaterMarks& marks) {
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
      if (entry.target == path || session.files.SameFile(entry.target, path)) {
        return entry.tempPath;
      }
    }
  }
  return path;
}

void TakeBoardMarks(ExchangeSession& session, const std::string& path, std::string& mark1,
                    std::string& mark2) {
  auto reader = TextReader::Open(session.files, path);
  if (!reader) return;
  for (int line = 1; line < kBoardMarkLine; ++line) reader->SkipLine();
  reader->ReadLine(mark1, kBoardLineLimit);
  reader->ReadLine(mark2, kBoardLineLimit);
}

// The garden can be very large; only its last two lines are wanted.
void TakeGardenMarks(ExchangeSession& session, const std::string& path, std::string& mark1,
                     std::string& mark2) {
  auto file = session.files.OpenForReading(path);
  if (!file) return;
  LastTwoLines lines = ReadLastTwoLines(*file, kBoardLineLimit);
  mark1 = std::move(lines.secondLast);
  mark2 = std::move(lines.last);
}

void TakeDirtMarks(ExchangeSession& session, const std::string& path, std::string& mark1,
                   std::string& mark3) {
  auto reader = TextReader::Open(session.files, path);
  if (!reader) return;
  reader->ReadLine(mark1, kBoardLineLimit);
  reader->SkipLine();
  reader->ReadLine(mark3, kBoardLineLimit);
}

// TAVIKL.DAT's new content, written beside it; nullptr when it cannot be.
std::unique_ptr<StagingWriter> WriteMarksBeside(ExchangeSession& session, BeforeDigest before) {
  auto file = StagingWriter::Begin(session.files, session.WorkFile(kMarksFileName), before);
  if (!file) return nullptr;
  TextWriter writer(*file);
  for (const std::string* mark : MarksInFileOrder(session.marks)) writer.WriteLine(*mark);
  if (!writer.Flush()) return nullptr;
  return file;
}

}  // namespace

void TakeMarks(ExchangeSession& session, const LastTwoLines* gardenEnd,
               const std::vector<JournalStaged>* staged) {
  HighWaterMarks& marks = session.marks;
  marks = HighWaterMarks{};
  TakeBoardMarks(session, PathOf(session, kBarFile, staged), marks.barMark1, marks.barMark2);
  TakeBoardMarks(session, PathOf(session, kDarkBarFile, staged), marks.darkMark1, marks.darkMark2);
  if (gardenEnd) {
    marks.gardenMark1 = gardenEnd->secondLast;
    marks.gardenMark2 = gardenEnd->last;
  } else {
    TakeGardenMarks(session, PathOf(session, kGardenFile, staged), marks.gardenMark1,
                    marks.gardenMark2);
  }
  TakeDirtMarks(session, PathOf(session, kDirtFile, staged), marks.dirtMark1, marks.dirtMark3);
}

Status SaveMarks(ExchangeSession& session) {
  // Put in place at once, so no digest of the old file is wanted.
  auto file = WriteMarksBeside(session, BeforeDigest::kSkip);
  if (!file || !file->Commit()) return Status::Failed(FileOperation::kWriting, kMarksFileName);
  session.marksInFile = session.marks;
  return {};
}

std::optional<JournalStaged> StageMarks(ExchangeSession& session) {
  auto file = WriteMarksBeside(session, BeforeDigest::kTake);
  if (!file) return std::nullopt;
  return file->Stage(StagedRole::kKeepIfChanged);
}

Status LoadMarks(ExchangeSession& session) {
  auto reader = TextReader::Open(session.files, session.WorkFile(kMarksFileName));
  if (!reader) return Status::Failed(FileOperation::kOpening, kMarksFileName);
  for (std::string* mark : MarksInFileOrder(session.marks)) {
    reader->ReadLine(*mark, kBoardLineLimit);
  }
  session.marksInFile = session.marks;
  return {};
}

void FollowMarksFile(ExchangeSession& session) {
  auto reader = TextReader::Open(session.files, session.WorkFile(kMarksFileName));
  if (!reader) return;
  HighWaterMarks inFile;
  for (std::string* mark : MarksInFileOrder(inFile)) reader->ReadLine(*mark, kBoardLineLimit);
  if (reader->Failed() || inFile == session.marksInFile) return;
  session.marks = inFile;
  session.marksInFile = inFile;
}

Status RenewMarks(ExchangeSession& session) {
  TakeMarks(session);
  return SaveMarks(session);
}

}  // namespace tavik
