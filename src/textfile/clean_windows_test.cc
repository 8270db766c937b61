#include "textfile/clean_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textfile/text_rules.h"

namespace tavik {
namespace {

// Lines in their written form, with now and then one that is not: a CR
// without its LF, a lone LF, a keyword after blanks, an '@' inside, one
// past the limit. The text starts with a line end, so that every line
// start has a byte before it, and ends with a window of padding.
std::string MixedText(std::uint32_t seed, std::vector<std::size_t>& lineStarts) {
  std::string text = "\r\n";
  std::uint32_t state = seed;
  const auto next = [&state] {
    state = state * 1103515245 + 12345;
    return (state >> 8) & 0xffff;
  };
  while (text.size() < std::size_t{24} * 1024) {
    lineStarts.push_back(text.size());
    std::string line(next() % 120, 'w');
    for (std::size_t i = 0; i < line.size(); i += 1 + next() % 9) line[i] = ' ';
    switch (next() % 40) {
      case 0:
        line += "\rcr";
        break;
      case 1:
        line += "\nlf";
        break;
      case 2:
        line = "  @keyword";
        break;
      case 3:
        line += " @";
        break;
      case 4:
        line += "w@w";
        break;
      case 5:
        line = std::string(300, 'l');
        break;
      default:
        break;
    }
    text += line + "\r\n";
  }
  return text + std::string(kCleanWindow + 1, 'p');
}

// Whether the lines from `from` up to `to` are each in their written form,
// at most `limit` long and, with `stopAtKeyword`, not started by '@' after
// blanks, checked one at a time.
bool LinesAreClean(const std::string& text, std::size_t from, std::size_t to, std::size_t limit,
                   bool stopAtKeyword) {
  for (std::size_t at = from; at < to;) {
    const std::size_t cr = text.find('\r', at);
    if (cr == std::string::npos || cr + 1 >= text.size() || text[cr + 1] != '\n') return false;
    if (cr - at > limit) return false;
    const std::size_t first = text.find_first_not_of(' ', at);
    if (stopAtKeyword && first < cr && text[first] == '@') return false;
    at = cr + 2;
  }
  return true;
}

// The engines agree from every line start, and what they vouch for holds
// line by line.
TEST(SkipCleanWindows, EnginesAgreeAndVouchOnlyForCleanLines) {
  for (const std::uint32_t seed : {1U, 2U, 3U}) {
    std::vector<std::size_t> starts;
    const std::string text = MixedText(seed, starts);
    const std::size_t end = text.size() - kCleanWindow - 1;
    for (const std::size_t limit : {63, 64, 80, 255}) {
      for (const bool stopAtKeyword : {false, true}) {
        for (const std::size_t from : starts) {
          const std::size_t fastest = SkipCleanWindows(text.data(), from, end, limit, stopAtKeyword,
                                                       WindowEngine::kFastest);
          const std::size_t portable = SkipCleanWindows(text.data(), from, end, limit,
                                                        stopAtKeyword, WindowEngine::kPortable);
          ASSERT_EQ(fastest, portable) << "from " << from << ", limit " << limit;
          ASSERT_TRUE(LinesAreClean(text, from, fastest, limit, stopAtKeyword))
              << "from " << from << " to " << fastest << ", limit " << limit;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavik
