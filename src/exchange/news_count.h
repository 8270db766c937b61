// TAVIKN.DAT in the working directory: how much of the game day's news an
// exchange round has already sent, so that a round sends each news line of
// its own once and never sends back the news that imports brought in.
//
// The file holds the game day, the number of news lines (the lines of
// LOGNOW.TXT after its four header lines) that a round had published, and
// the news lines that imports appended since, as ranges:
//
//   day 31
//   sent 12
//   got 12 15      news lines 12, 13 and 14 (counted from 0) came by import
//
// A file that does not read as exactly that is damaged: it is left as it is,
// and a round then publishes every news line, which is safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/host_files.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace tavik {

// News lines [begin, end), counted from 0 after the news file's header.
struct NewsRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const NewsRange&) const = default;
};

struct NewsCount {
  std::int16_t gameDay = 0;
  std::size_t published = 0;
  std::vector<NewsRange> imported;
  bool operator==(const NewsCount&) const = default;
};

struct LoadedNewsCount {
  enum class State { kMissing, kDamaged, kRead };
  State state = State::kMissing;
  NewsCount count;  // when read
};

// The file's bytes, CR LF after each line; and back.
std::string NewsCountText(const NewsCount& count);
std::optional<NewsCount> ParseNewsCount(std::string_view text);

// Reads the file; one that cannot be opened counts as missing, one that
// cannot be read whole as damaged.
LoadedNewsCount LoadNewsCount(FileSystem& files, const std::string& path);

// Rewrites the file by the atomic replace.
Status SaveNewsCount(FileSystem& files, const std::string& path, const NewsCount& count);

// The number of news lines in the news file (0 when it has no more than its
// header); nullopt when it cannot be read. A missing file holds none.
std::optional<std::size_t> CountNewsLines(FileSystem& files, const std::string& path);

// What an import that appended news lines [before, after) makes of the file:
// its new content, or nullopt to leave it as it is (a damaged file, or no
// news appended).
std::optional<NewsCount> CountAfterImport(const LoadedNewsCount& loaded, std::int16_t today,
                                          std::size_t before, std::size_t after);

// Which news lines an export carries: every one (menu E, `tavik export`), or
// for a round those past the published count that no import brought.
class NewsSelection {
 public:
  static NewsSelection Every() { return NewsSelection(); }
  // `newsLines` is how many news lines the file holds as the round starts.
  static NewsSelection ForRound(const LoadedNewsCount& loaded, std::int16_t today,
                                std::size_t newsLines);

  bool CarriesEvery() const { return every_; }
  bool Carries(std::size_t line) const;

 private:
  NewsSelection() = default;
  bool every_ = true;
  NewsCount count_;
};

// The file after a round whose export read `newsLinesRead` news lines.
NewsCount CountAfterRound(std::int16_t today, std::size_t newsLinesRead);

}  // namespace tavik
