#include "exchange/marks.h"

#include <array>

#include "exchange/shared_files.h"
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

void TakeBoardMarks(ExchangeSession& session, std::string_view board, std::string& mark1,
                    std::string& mark2) {
  auto reader = TextReader::Open(session.files, session.HostFile(board));
  if (!reader) return;
  for (int line = 1; line < kBoardMarkLine; ++line) reader->SkipLine();
  reader->ReadLine(mark1, kBoardLineLimit);
  reader->ReadLine(mark2, kBoardLineLimit);
}

// The garden can be very large; only its last two lines are wanted.
void TakeGardenMarks(ExchangeSession& session, std::string& mark1, std::string& mark2) {
  auto file = session.files.OpenForReading(session.HostFile(kGardenFile));
  if (!file) return;
  LastTwoLines lines = ReadLastTwoLines(*file, kBoardLineLimit);
  mark1 = std::move(lines.secondLast);
  mark2 = std::move(lines.last);
}

void TakeDirtMarks(ExchangeSession& session, std::string& mark1, std::string& mark3) {
  auto reader = TextReader::Open(session.files, session.HostFile(kDirtFile));
  if (!reader) return;
  reader->ReadLine(mark1, kBoardLineLimit);
  reader->SkipLine();
  reader->ReadLine(mark3, kBoardLineLimit);
}

}  // namespace

void TakeMarks(ExchangeSession& session, const LastTwoLines* gardenEnd) {
  HighWaterMarks& marks = session.marks;
  marks = HighWaterMarks{};
  TakeBoardMarks(session, kBarFile, marks.barMark1, marks.barMark2);
  TakeBoardMarks(session, kDarkBarFile, marks.darkMark1, marks.darkMark2);
  if (gardenEnd) {
    marks.gardenMark1 = gardenEnd->secondLast;
    marks.gardenMark2 = gardenEnd->last;
  } else {
    TakeGardenMarks(session, marks.gardenMark1, marks.gardenMark2);
  }
  TakeDirtMarks(session, marks.dirtMark1, marks.dirtMark3);
}

Status SaveMarks(ExchangeSession& session) {
  auto file = session.files.BeginReplace(session.WorkFile(kMarksFileName));
  if (file) {
    TextWriter writer(*file);
    for (const std::string* mark : MarksInFileOrder(session.marks)) writer.WriteLine(*mark);
    if (writer.Flush() && file->Commit()) return {};
  }
  return Status::Failed(FileOperation::kWriting, kMarksFileName);
}

Status LoadMarks(ExchangeSession& session) {
  auto reader = TextReader::Open(session.files, session.WorkFile(kMarksFileName));
  if (!reader) return Status::Failed(FileOperation::kOpening, kMarksFileName);
  for (std::string* mark : MarksInFileOrder(session.marks)) {
    reader->ReadLine(*mark, kBoardLineLimit);
  }
  return {};
}

Status RenewMarks(ExchangeSession& session) {
  TakeMarks(session);
  return SaveMarks(session);
}

}  // namespace tavik
