/*
 * Keeps a small text record of one game day's news: how many lines a round has published, and
 * which ranges of lines imports brought. LoadNewsCount gives the record with a state, and that
 * state decides whether later steps use it, start afresh or leave the file alone. For an import,
 * AppendedNewsLines yields the range that CountAfterImport adds; for a round, RoundNewsSelection
 * picks the lines and CountAfterRound makes the next record. Ranges are half-open, and their
 * indexes count from 0 after the news file's header lines.
 */
#include "round/news_count.h"

#include <algorithm>
#include <charconv>

#include "exchange/shared_files.h"
#include "journal/staging_writer.h"
#include "textfile/present_file.h"

namespace tavik {
namespace {

constexpr std::string_view kDayWord = "day";
constexpr std::string_view kSentWord = "sent";
constexpr std::string_view kGotWord = "got";

// Reads "word number..." with exactly `numbers` unsigned decimal numbers,
// each separated by one blank.
template <typename Number>
bool ParseLine(std::string_view line, std::string_view word,
               std::initializer_list<Number*> numbers) {
  if (!line.starts_with(word)) return false;
  line.remove_prefix(word.size());
  for (Number* number : numbers) {
    if (line.size() < 2 || line[0] != ' ') return false;
    line.remove_prefix(1);
    // from_chars keeps to the range of Number and takes a minus sign only for signed types: "day
    // -3" reads, while "sent -1" and "day 40000" do not. It skips no blanks, so a second blank
    // fails too.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), *number);
    if (error != std::errc() || end == line.data()) return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()));
  }
  return line.empty();
}

}  // namespace

std::string NewsCountText(const NewsCount& count) {
  std::string text = std::string(kDayWord) + " " + std::to_string(count.gameDay) + "\r\n" +
                     std::string(kSentWord) + " " + std::to_string(count.published) + "\r\n";
  for (const NewsRange& range : count.imported) {
    text += std::string(kGotWord) + " " + std::to_string(range.begin) + " " +
            std::to_string(range.end) + "\r\n";
  }
  return text;
}

std::optional<NewsCount> ParseNewsCount(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;  // cut in the middle of a line
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  NewsCount count;
  // The size test has to come first, as both lines are indexed right after it.
  if (lines.size() < 2 || !ParseLine(lines[0], kDayWord, {&count.gameDay}) ||
      !ParseLine(lines[1], kSentWord, {&count.published})) {
    return std::nullopt;
  }
  for (std::size_t n = 2; n < lines.size(); ++n) {
    NewsRange range;
    if (!ParseLine(lines[n], kGotWord, {&range.begin, &range.end}) || range.begin >= range.end) {
      return std::nullopt;
    }
    count.imported.push_back(range);
  }
  return count;
}

LoadedNewsCount LoadNewsCount(FileSystem& files, const std::string& path) {
  // The file is a few lines long; one that is not is damaged anyway.
  constexpr std::size_t kLongest = std::size_t{64} * 1024;
  const WholeFile read = ReadWholeFile(files, path, kNewsCountFileName, kLongest);
  // Tested before `missing` and the text, so that a failed read never leads to a fresh count or a
  // damaged one.
  if (!read.status.Ok()) return {LoadedNewsCount::State::kUnreadable, {}};
  if (read.missing) return {};
  // No text at all, though the read neither failed nor found the file missing, counts as damaged,
  // just like text that does not parse.
  const auto count = read.text ? ParseNewsCount(*read.text) : std::nullopt;
  if (!count) return {LoadedNewsCount::State::kDamaged, {}};
  return {LoadedNewsCount::State::kRead, *count};
}

Status SaveNewsCount(FileSystem& files, const std::string& path, const NewsCount& count) {
  auto file = files.BeginReplace(path);
  // The tests stop at the first failure, so Commit is not reached after a failed Append and a
  // partial text does not replace the file.
  if (!file || !file->Append(NewsCountText(count)) || !file->Commit()) {
    return Status::Failed(FileOperation::kWriting, kNewsCountFileName);
  }
  return {};
}

std::optional<JournalStaged> StageNewsCount(FileSystem& files, const std::string& path,
                                            const NewsCount& count) {
  auto file = StagingWriter::Begin(files, path);
  if (!file || !file->Append(NewsCountText(count))) return std::nullopt;
  return file->Stage(StagedRole::kKeepIfChanged);
}

// Each min holds its subtraction at 0, where std::size_t would wrap around. With four header
// lines, a file of 10 lines of which 3 were appended gives [3, 6); a file of 5 lines, all
// appended, gives [0, 1).
AppendedNews AppendedNewsLines(std::size_t fileLines, std::size_t appended) {
  const std::size_t after =
      fileLines - std::min(fileLines, static_cast<std::size_t>(kNewsHeaderLines));
  // A file that held fewer than its header lines gave some of the appended
  // lines to the header.
  return AppendedNews{after - std::min(after, appended), after};
}

std::optional<NewsCount> CountAfterImport(const LoadedNewsCount& loaded, std::int16_t today,
                                          std::size_t before, std::size_t after) {
  if (after <= before || loaded.state == LoadedNewsCount::State::kDamaged ||
      loaded.state == LoadedNewsCount::State::kUnreadable) {
    return std::nullopt;
  }
  NewsCount count;
  count.gameDay = today;
  if (loaded.state == LoadedNewsCount::State::kRead && loaded.count.gameDay == today) {
    count = loaded.count;
    // Fewer lines than were sent: the game has started the file again, and
    // what the file said of the old one no longer holds.
    if (before < count.published) count = NewsCount{today, 0, {}};
  }
  // Neighbouring ranges are not joined: [3, 5) and then [5, 7) stay two lines in the file.
  count.imported.push_back({before, after});
  return count;
}

NewsSelection RoundNewsSelection(const LoadedNewsCount& loaded, std::int16_t today,
                                 std::size_t newsLines, std::size_t carriedBefore) {
  if (loaded.state != LoadedNewsCount::State::kRead || loaded.count.gameDay != today ||
      newsLines < loaded.count.published) {
    return carriedBefore == 0 ? NewsSelection::Every() : NewsSelection::From(carriedBefore, {});
  }
  return NewsSelection::From(std::max(loaded.count.published, carriedBefore),
                             loaded.count.imported);
}

// No ranges are kept, because the next selection starts at newsLinesRead or later, past the lines
// this round read, whether they were imported or not.
NewsCount CountAfterRound(std::int16_t today, std::size_t newsLinesRead) {
  return NewsCount{today, newsLinesRead, {}};
}

}  // namespace tavik
