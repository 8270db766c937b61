// The 18-line boards BAR.TXT and DARKBAR.TXT: reading one, seeding a missing
// one from the host game's seed files, and merging new lines into one.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "exchange/exchange_session.h"
#include "exchange/shared_files.h"

namespace tavik {

// A board's 18 lines, oldest first, each at most 80 characters. New lines
// push the oldest out at the top.
class BoardLines {
 public:
  BoardLines() = default;
  // Every line holding `fill`.
  explicit BoardLines(std::string_view fill);

  void Push(std::string_view line);
  const std::string& Line(std::size_t index) const {  // 0 = top
    return lines_[(top_ + index) % kBoardLines];
  }

 private:
  std::array<std::string, kBoardLines> lines_;
  std::size_t top_ = 0;
};

// The first 18 lines of a file, cut to 80 characters, missing lines empty;
// false when the file cannot be opened.
bool ReadBoardLines(ExchangeSession& session, std::string_view name, BoardLines& board);

// The lines a missing BAR.TXT starts with: the first of five drawn
// START1..START5 that opens, or 18 one-blank lines when none does. The
// board is written once, with the merged lines.
void SeedBar(ExchangeSession& session, BoardLines& board);

// The lines a missing DARKBAR.TXT starts with: DSTART, or 18 one-blank lines.
void SeedDarkBar(ExchangeSession& session, BoardLines& board);

}  // namespace tavik
