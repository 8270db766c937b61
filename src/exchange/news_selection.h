// Which lines of the news file an export carries, and how many there are.
// The menu's export carries every one; a caller that keeps its own account
// of what was sent (an exchange round) carries only the lines past it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tavik {

// News lines [begin, end), counted from 0 after the news file's header.
struct NewsRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const NewsRange&) const = default;
};

class NewsSelection {
 public:
  static NewsSelection Every() { return NewsSelection(); }
  // The lines from `first` on, except those in `skipped`.
  static NewsSelection From(std::size_t first, std::vector<NewsRange> skipped);

  bool CarriesEvery() const { return every_; }
  bool Carries(std::size_t line) const;

 private:
  NewsSelection() = default;
  bool every_ = true;
  std::size_t first_ = 0;
  std::vector<NewsRange> skipped_;
};

// The number of news lines in the news file (0 when it has no more than its
// header); nullopt when it cannot be read. A missing file holds none.
std::optional<std::size_t> CountNewsLines(FileSystem& files, const std::string& path);

}  // namespace tavik
