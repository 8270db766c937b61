/*
 * Turns the round's account into lines of text and back, and moves that text to and from its file.
 * RoundStateText and ParseRoundState are counterparts: a change to the words or the field order of
 * one needs the same change in the other. Loading goes through the parser, while StageRoundState
 * and SaveRoundState both write the formatter's text, the first for a journal's transaction, the
 * second at once.
 */
#include "round/round_state.h"

#include <charconv>

#include "console/text.h"
#include "hostdata/host_files.h"
#include "journal/staging_writer.h"
#include "textfile/present_file.h"
#include "textfile/text_rules.h"

namespace tavik {
namespace {

constexpr std::string_view kPlayerWord = "player";
constexpr std::string_view kRefusedWord = "refused";
constexpr std::string_view kKnownWord = "known";
constexpr std::string_view kCarriedWord = "carried";
// Stands for an empty field, so that a player line keeps the four words the parser demands.
constexpr std::string_view kNone = "-";
// A few hundred lines at the most; one far longer is damaged anyway.
constexpr std::size_t kLongest = std::size_t{1} << 20;

std::string OrNone(const std::string& text) { return text.empty() ? std::string(kNone) : text; }
std::string FromNone(std::string_view word) {
  return word == kNone ? std::string() : std::string(word);
}

// Takes the text only as a whole: "12x" stops at the x and is refused, as are an empty word, a
// number too large for the type and, for an unsigned type, a minus sign.
template <typename Number>
bool ParseNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string RoundStateText(const RoundState& state) {
  std::string text;
  for (std::size_t player = 0; player < state.players.size(); ++player) {
    const RoundPlayer& known = state.players[player];
    // A player with neither world nor newest datafile gets no line; the parser leaves such a
    // player at the same defaults, so nothing is lost.
    if (known == RoundPlayer{}) continue;
    text.append(kPlayerWord).append(" ").append(std::to_string(player)).append(" ");
    text.append(OrNone(known.world)).append(" ").append(OrNone(known.newest)).append(kLineEnd);
  }
  // Written in list order and appended in the same order when parsed, which keeps the newest last.
  for (const std::string& digest : state.carried) {
    text.append(kCarriedWord).append(" ").append(digest).append(kLineEnd);
  }
  // Refused and known datafiles have the same fields, so one loop writes both, and only the
  // leading word tells them apart.
  for (const auto& [word, list] :
       {std::pair{kRefusedWord, &state.refused}, std::pair{kKnownWord, &state.known}}) {
    for (const RefusedDatafile& seen : *list) {
      text.append(word).append(" ").append(seen.name).append(" ");
      text.append(std::to_string(seen.size)).append(" ").append(std::to_string(seen.modified));
      text.append(kLineEnd);
    }
  }
  return text;
}

// One bad line refuses the whole text, so a damaged account is not taken for a shorter one. Empty
// text has no bad line and gives an empty account.
std::optional<RoundState> ParseRoundState(std::string_view text) {
  RoundState state;
  while (!text.empty()) {
    const std::size_t end = text.find(kLineEnd);
    // A last line without its CR LF counts as damage, as when the file was cut short.
    if (end == std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> words = SplitAtBlanks(text.substr(0, end));
    // The words stay valid, since this moves only the start of the view and not the characters
    // they point to.
    text.remove_prefix(end + kLineEnd.size());
    if (words.size() == 4 && words[0] == kPlayerWord) {
      std::size_t player = 0;
      // The number indexes the array, so it is checked against its size first.
      if (!ParseNumber(words[1], player) || player >= state.players.size()) return std::nullopt;
      // Should a player have two lines, the later one stands.
      state.players[player] = {FromNone(words[2]), FromNone(words[3])};
    } else if (words.size() == 2 && words[0] == kCarriedWord) {
      state.carried.emplace_back(words[1]);
    } else if (words.size() == 4 && (words[0] == kRefusedWord || words[0] == kKnownWord)) {
      RefusedDatafile seen{std::string(words[1]), 0, 0};
      if (!ParseNumber(words[2], seen.size) || !ParseNumber(words[3], seen.modified)) {
        return std::nullopt;
      }
      (words[0] == kRefusedWord ? state.refused : state.known).push_back(std::move(seen));
    } else {
      return std::nullopt;
    }
  }
  return state;
}

LoadedRoundState LoadRoundState(FileSystem& files, const std::string& path) {
  WholeFile read = ReadWholeFile(files, path, kRoundStateFileName, kLongest);
  // A missing file returns here with an empty state, before the parser; a failed read returns its
  // own status.
  if (!read.status.Ok() || read.missing) return {std::move(read.status), {}};
  // No text despite a good status is treated like text that does not parse: both end as a reading
  // failure.
  auto state = read.text ? ParseRoundState(*read.text) : std::nullopt;
  if (!state) return {Status::Failed(FileOperation::kReading, kRoundStateFileName), {}};
  return {{}, std::move(*state)};
}

// Leaves the staged entry for the caller to put in its journal, as the round change does beside
// its imports, so that account and imports are committed together. On nullopt the caller reports
// the failure.
std::optional<JournalStaged> StageRoundState(FileSystem& files, const std::string& path,
                                             const RoundState& state) {
  auto file = StagingWriter::Begin(files, path);
  if (!file || !file->Append(RoundStateText(state))) return std::nullopt;
  return file->Stage(StagedRole::kKeepIfChanged);
}

Status SaveRoundState(FileSystem& files, const std::string& path, const RoundState& state) {
  auto file = files.BeginReplace(path);
  // The chain stops at the first failure, so text that was not wholly appended is never committed.
  if (!file || !file->Append(RoundStateText(state)) || !file->Commit()) {
    return Status::Failed(FileOperation::kWriting, kRoundStateFileName);
  }
  return {};
}

}  // namespace tavik
