#include "textfile/byte_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "textfile/byte_count.h"
#include "textfile/text_finder.h"

namespace tavik {
namespace {

// Every position of `wanted` in `text`, found by asking from each position
// in turn, against a plain search; the text sits in a buffer padded as the
// finder needs, with the wanted byte in the padding so it must be ignored.
void ExpectSameAsPlainSearch(const std::string& text, char wanted) {
  std::string padded = text + std::string(ByteFinder::kWindow, wanted);
  ByteFinder finder(padded.data(), text.size(), wanted);
  for (std::size_t from = 0; from <= text.size(); ++from) {
    const std::size_t plain = std::min(text.find(wanted, from), text.size());
    ASSERT_EQ(finder.Next(from), plain) << "from " << from << " in a text of " << text.size();
  }
}

TEST(ByteFinder, FindsWhatAPlainSearchFinds) {
  for (const std::size_t size : {0, 1, 63, 64, 65, 127, 128, 129, 1000}) {
    ExpectSameAsPlainSearch(std::string(size, 'a'), '\r');   // none at all
    ExpectSameAsPlainSearch(std::string(size, '\r'), '\r');  // every byte
    std::string sparse(size, 'a');
    for (std::size_t at = 0; at < size; at += 1 + at % 97) sparse[at] = '\r';
    ExpectSameAsPlainSearch(sparse, '\r');
  }
}

TEST(ByteFinder, JumpsForwardAndBack) {
  std::string text(300, 'x');
  text[10] = text[70] = text[250] = '@';
  text += std::string(ByteFinder::kWindow, 'x');
  ByteFinder finder(text.data(), 300, '@');
  EXPECT_EQ(finder.Next(200), 250U);
  EXPECT_EQ(finder.Next(0), 10U);
  EXPECT_EQ(finder.Next(11), 70U);
  EXPECT_EQ(finder.Next(251), 300U);
  EXPECT_EQ(finder.Next(300), 300U);
}

// Sizes around the 16-byte chunks and the 255 chunks a lane counts before
// it is summed, with every byte a match, none, or a few.
TEST(CountByte, CountsWhatAPlainCountCounts) {
  for (const std::size_t size : {0, 1, 15, 16, 17, 4079, 4080, 4081, 4096, 10000}) {
    std::string sparse(size, 'a');
    for (std::size_t at = 0; at < size; at += 1 + at % 37) sparse[at] = '\r';
    for (const std::string& text : {std::string(size, '\r'), std::string(size, 'a'), sparse}) {
      EXPECT_EQ(CountByte(text, '\r'),
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')))
          << "size " << size;
    }
  }
}

// The wanted text at every position around the 16 positions tested at a
// time, and texts that share its first and last character but not the rest.
TEST(FindText, FindsWhatAPlainSearchFinds) {
  const std::string wanted = "has attacked you!";
  const std::string nearMiss = "has attacked yoU!";
  for (std::size_t size = 0; size < 80; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      std::string text(size, 'h');
      text.insert(at, at % 2 == 0 ? wanted : nearMiss);
      if (at % 3 == 0) text += wanted;
      ASSERT_EQ(FindText(text, wanted), std::string_view(text).find(wanted))
          << "size " << size << " at " << at;
      ASSERT_EQ(FindText(text, "h!"), std::string_view(text).find("h!"));
    }
  }
  const struct {
    std::string text;
    std::string wanted;
    std::size_t at;
  } kShortCases[] = {
      {"", wanted, std::string::npos},
      {"you", "you!", std::string::npos},
      {"abc", "c", 2},
      {"abc", "", 0},
  };
  for (const auto& c : kShortCases) EXPECT_EQ(FindText(c.text, c.wanted), c.at) << c.text;
}

}  // namespace
}  // namespace tavik
