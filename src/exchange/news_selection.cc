/*
 * Decides by line number which news lines an export takes, and counts the lines after a news
 * file's header.
 */
#include "exchange/news_selection.h"

#include <algorithm>

#include "exchange/shared_files.h"
#include "textfile/text_reader.h"

namespace tavik {

NewsSelection NewsSelection::From(std::size_t first, std::vector<NewsRange> skipped) {
  NewsSelection selection;
  selection.every_ = false;
  selection.first_ = first;
  selection.skipped_ = std::move(skipped);
  return selection;
}

bool NewsSelection::Carries(std::size_t line) const {
  if (every_) return true;
  return line >= first_ &&
         std::none_of(skipped_.begin(), skipped_.end(), [line](const NewsRange& range) {
           return line >= range.begin && line < range.end;
         });
}

std::optional<std::size_t> CountNewsLines(FileSystem& files, const std::string& path) {
  auto reader = TextReader::Open(files, path);
  // A news file that is there but cannot be read has no count to go by.
  if (!reader) return files.Missing(path) ? std::optional<std::size_t>(0) : std::nullopt;
  // A file that ends within its header stops the loop early and counts 0 lines.
  for (int n = 0; n < kNewsHeaderLines && !reader->AtEnd(); ++n) reader->SkipLine();
  const std::size_t lines = reader->SkipRest();
  if (reader->Failed()) return std::nullopt;
  return lines;
}

}  // namespace tavik
