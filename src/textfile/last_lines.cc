#include "textfile/last_lines.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "textfile/text_rules.h"

namespace tavik {
namespace {

// Blocks start small, so that a short file costs little, and double with
// every read that fills one, up to the size that reads a large file fast.
constexpr std::size_t kFirstBlockSize = std::size_t{16} * 1024;
constexpr std::size_t kBlockSize = std::size_t{256} * 1024;

// Finds the last three CRs of `text` (fewer when it holds fewer) and puts
// them into `ends`, last first; returns how many it found. It looks through
// pieces from the end that double in size, each searched forwards with
// memchr's speed, so a block of short lines costs a glance at its end and a
// block without a line end one pass over it.
int FindLastLineEnds(std::string_view text, std::size_t (&ends)[3]) {
  constexpr std::size_t kFirstPiece = 256;
  int found = 0;
  std::size_t pieceSize = kFirstPiece;
  for (std::size_t stop = text.size(); found < 3 && stop > 0; pieceSize *= 2) {
    const std::size_t start = stop > pieceSize ? stop - pieceSize : 0;
    const std::string_view piece = text.substr(start, stop - start);
    std::size_t latest[3];  // the piece's last three CRs, as a ring
    std::size_t count = 0;
    for (std::size_t at = piece.find(kCarriageReturn); at != std::string_view::npos;
         at = piece.find(kCarriageReturn, at + 1)) {
      latest[count++ % 3] = start + at;
    }
    for (std::size_t k = 0; k < std::min<std::size_t>(count, 3) && found < 3; ++k) {
      ends[found++] = latest[(count - 1 - k) % 3];
    }
    stop = start;
  }
  return found;
}

// The lines of a text are the pieces between its line ends (a CR, with a LF
// right after it); the piece after the last line end is a line only when it
// is not empty. This keeps the start of the last two ended lines and of the
// open piece after them, block by block.
class LineTail {
 public:
  explicit LineTail(std::size_t limit) : limit_(limit) {}

  void Add(std::string_view text) {
    if (text.empty()) return;
    if (afterCarriageReturn_ && text.front() == kLineFeed) text.remove_prefix(1);
    afterCarriageReturn_ = false;
    if (text.empty()) return;
    // Only the last three line ends of a block can matter.
    std::size_t ends[3];
    const int found = FindLastLineEnds(text, ends);
    if (found == 0) {
      Extend(open_, text);
      openEmpty_ = false;
      return;
    }
    // The lines ended here, oldest first: ends[found-1] .. ends[0].
    const auto lineBefore = [&](int i) {  // the piece that ends[i] ends
      const std::size_t end = ends[i];
      if (i + 1 < found) return std::string(Bounded(PieceAfter(text, ends[i + 1], end), limit_));
      std::string line = std::exchange(open_, std::string());
      Extend(line, text.substr(0, end));
      return line;
    };
    if (found == 1) {
      secondLast_ = std::move(last_);
      last_ = lineBefore(0);
      ended_ += 1;
    } else {
      std::string second = lineBefore(1);  // may take the open piece
      last_ = lineBefore(0);
      secondLast_ = std::move(second);
      ended_ += found;  // three or more count as three: enough to know
    }
    open_.clear();
    const std::string_view rest = PieceAfter(text, ends[0], text.size());
    openEmpty_ = rest.empty();
    Extend(open_, rest);
    afterCarriageReturn_ = ends[0] + 1 == text.size();
  }

  LastTwoLines Result() const {
    if (!openEmpty_) return {last_, open_, false};
    return {ended_ >= 2 ? secondLast_ : std::string(), ended_ >= 1 ? last_ : std::string(), false};
  }

 private:
  // The text after the CR at `cr` (and the LF right after it) up to `end`.
  static std::string_view PieceAfter(std::string_view text, std::size_t cr, std::size_t end) {
    std::size_t start = cr + 1;
    if (start < end && text[start] == kLineFeed) ++start;
    return text.substr(start, end - std::min(start, end));
  }
  void Extend(std::string& line, std::string_view text) const {
    if (line.size() < limit_) line.append(text.substr(0, limit_ - line.size()));
  }

  std::size_t limit_;
  std::string open_;
  bool openEmpty_ = true;
  std::string last_;
  std::string secondLast_;
  std::size_t ended_ = 0;
  bool afterCarriageReturn_ = false;
};

}  // namespace

LastTwoLines ReadLastTwoLines(SequentialFile& file, std::size_t limit) {
  LineTail tail(limit);
  std::vector<char> block(kFirstBlockSize);
  for (;;) {
    const auto n = file.Read(block);
    if (!n) {
      LastTwoLines result = tail.Result();
      result.failed = true;
      return result;
    }
    if (*n == 0) break;
    const std::string_view text(block.data(), *n);
    const std::size_t mark = text.find(kEndOfFile);
    tail.Add(text.substr(0, mark));
    if (mark != std::string_view::npos) break;
    if (*n == block.size() && block.size() < kBlockSize)
      block = std::vector<char>(2 * block.size());
  }
  return tail.Result();
}

void LastTwoLinesSeen::Line(std::string_view line) {
  secondLast_.swap(last_);
  last_.assign(Bounded(line, limit_));
}

void LastTwoLinesSeen::Lines(std::string_view lines) {
  // Only the last two matter: each ends where a CR LF starts.
  for (int taken = 0; taken < 2 && !lines.empty(); ++taken) {
    lines.remove_suffix(2);
    const std::size_t cr = lines.rfind(kCarriageReturn);
    const std::size_t start = cr == std::string_view::npos ? 0 : cr + 2;
    const std::string_view line = lines.substr(start);
    if (taken == 0) {
      Line(line);
    } else {
      secondLast_.assign(Bounded(line, limit_));
    }
    lines = lines.substr(0, start);
  }
}

}  // namespace tavik
