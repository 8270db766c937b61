#include "exchange/board.h"

#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

constexpr int kSeedAttempts = 5;
constexpr std::string_view kEmptySeedLine = " ";

}  // namespace

// One string copied into every line: assigning the view line by line makes
// GCC 12 at -O3 warn of an overlap that cannot happen.
BoardLines::BoardLines(std::string_view fill) { lines_.fill(std::string(fill)); }

void BoardLines::Push(std::string_view line) {
  // The top line becomes the new bottom line.
  lines_[top_].assign(Bounded(line, kBoardLineLimit));
  top_ = (top_ + 1) % kBoardLines;
}

bool ReadBoardLines(ExchangeSession& session, std::string_view name, BoardLines& board) {
  auto reader = TextReader::Open(session.files, session.HostFile(name));
  if (!reader) return false;
  board = BoardLines();
  std::string line;
  for (int i = 0; i < kBoardLines; ++i) {
    reader->ReadLine(line, kBoardLineLimit);
    board.Push(line);
  }
  return true;
}

void SeedBar(ExchangeSession& session, BoardLines& board) {
  bool seeded = false;
  for (int attempt = 0; attempt < kSeedAttempts && !seeded; ++attempt) {
    const std::string seedFile = std::string(kBarSeedPrefix) + std::to_string(session.seeds.Draw());
    seeded = ReadBoardLines(session, seedFile, board);
  }
  if (!seeded) board = BoardLines(kEmptySeedLine);
}

void SeedDarkBar(ExchangeSession& session, BoardLines& board) {
  if (!ReadBoardLines(session, kDarkSeedFile, board)) board = BoardLines(kEmptySeedLine);
}

}  // namespace tavik
