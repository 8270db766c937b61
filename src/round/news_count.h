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

#include "exchange/news_selection.h"
#include "hostdata/host_files.h"
#include "journal/journal.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace tavik {

struct NewsCount {
  std::int16_t gameDay = 0;
  std::size_t published = 0;
  std::vector<NewsRange> imported;
  bool operator==(const NewsCount&) const = default;
};

struct LoadedNewsCount {
  // kUnreadable: the file is there but could not be read; it is neither
  // trusted nor written over.
  enum class State { kMissing, kDamaged, kRead, kUnreadable };
  State state = State::kMissing;
  NewsCount count;  // when read
};

// The file's bytes, CR LF after each line; and back.
std::string NewsCountText(const NewsCount& count);
std::optional<NewsCount> ParseNewsCount(std::string_view text);

// Reads the file; only a missing file counts as missing, one that is there
// but cannot be read is unreadable, one that does not read as a count is
// damaged.
LoadedNewsCount LoadNewsCount(FileSystem& files, const std::string& path);

// Rewrites the file by the atomic replace.
Status SaveNewsCount(FileSystem& files, const std::string& path, const NewsCount& count);
// Stages the file's new content for a journal to put in place.
std::optional<JournalStaged> StageNewsCount(FileSystem& files, const std::string& path,
                                            const NewsCount& count);

// The news lines [before, after) that an import's `appended` lines are, the
// last of the news file's `fileLines` lines (its header lines among them)
// once they are in.
struct AppendedNews {
  std::size_t before = 0;
  std::size_t after = 0;
};
AppendedNews AppendedNewsLines(std::size_t fileLines, std::size_t appended);

// What an import that appended news lines [before, after) makes of the file:
// its new content, or nullopt to leave it as it is (a damaged or unreadable
// file, or no news appended).
std::optional<NewsCount> CountAfterImport(const LoadedNewsCount& loaded, std::int16_t today,
                                          std::size_t before, std::size_t after);

// The news lines a round's export carries: those past the published count
// that no import brought, or every one when the file cannot be trusted for
// today's news. `newsLines` is how many the file holds as the round starts.
// Lines before `carriedBefore` went out already, with an export by hand
// that the round carried.
NewsSelection RoundNewsSelection(const LoadedNewsCount& loaded, std::int16_t today,
                                 std::size_t newsLines, std::size_t carriedBefore = 0);

// The file after a round whose export read `newsLinesRead` news lines.
NewsCount CountAfterRound(std::int16_t today, std::size_t newsLinesRead);

}  // namespace tavik
