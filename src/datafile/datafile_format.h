// The text form of the exchange datafile, shared by the writer and the
// reader: keywords, header, the time and date texts, the @STATS lines, and
// the word picking by which a reader takes a line apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "hostdata/exchanged_fields.h"
#include "hostdata/host_files.h"
#include "hostdata/peer_slots.h"
#include "hostdata/player_record.h"
#include "platform/clock.h"
#include "textfile/text_writer.h"

namespace tavik {

inline constexpr std::string_view kDataBegin = "@DATABEGIN";
inline constexpr std::string_view kStats = "@STATS";
inline constexpr std::string_view kMailBegin = "@MAILBEGIN";
inline constexpr std::string_view kMailEnd = "@MAILEND";
inline constexpr std::string_view kDataEnd = "@DATAEND";

// The blocks that carry shared text files, in the order an export writes them.
enum class Section { kBar, kNews, kDarkBar, kGarden, kDirt };

// How an import writes a section's lines into its host file.
enum class SectionWriting {
  kAppend,      // added at the end (over a trailing Ctrl-Z)
  kBoardMerge,  // pushed into the 18-line board, the oldest lines dropping out
  kReplace,     // the file becomes the section's lines
};

struct SectionRow {
  Section section;
  std::string_view start;  // the keyword that opens the section
  std::string_view end;    // the keyword that closes it
  std::string_view file;   // the host file it carries
  SectionWriting writing;
};

inline constexpr std::array<SectionRow, 5> kSectionTable = {{
    {Section::kBar, "@BARSTART", "@BAREND", kBarFile, SectionWriting::kBoardMerge},
    {Section::kNews, "@LOGSTART", "@LOGEND", kNewsFile, SectionWriting::kAppend},
    {Section::kDarkBar, "@DARKSTART", "@DARKEND", kDarkBarFile, SectionWriting::kBoardMerge},
    {Section::kGarden, "@FLOWERSTART", "@FLOWEREND", kGardenFile, SectionWriting::kAppend},
    {Section::kDirt, "@DIRTSTART", "@DIRTEND", kDirtFile, SectionWriting::kReplace},
}};

const SectionRow& RowOf(Section section);

// Header lines that people read, and that a reader may pick up.
inline constexpr std::string_view kTimePrefix = "(*-  Time: ";
inline constexpr std::string_view kDatePrefix = "(*-  Date: ";

inline constexpr std::string_view kNamePrefix = "(*-  Name: ";
// What a datafile an exchange round publishes adds to its header: the
// identity of the world that wrote it, and for each other player the newest
// of their datafiles that world has imported and the world they came from
// ("(*-  Seen: 1 TKDATA.1A3 3f9a1c2e7b5d4a60").
inline constexpr std::string_view kWorldPrefix = "(*-  World: ";
inline constexpr std::string_view kSeenPrefix = "(*-  Seen: ";

struct RoundHeader {
  std::string name;                            // the datafile's own name in the folder
  std::string world;                           // the identity of the world that wrote it
  std::array<std::string, kPlayerCount> seen;  // by player; empty: none imported
  // By player: the world that writer takes for that player; empty: not known.
  std::array<std::string, kPlayerCount> seenWorld;
  bool operator==(const RoundHeader&) const = default;
};

// The World and Seen lines of a round's header, which follow its Date line.
void WriteRoundHeaderLines(TextWriter& writer, const RoundHeader& round);

// Takes what a header line says of the round (its Name, World or Seen
// line) into `header`; any other line changes nothing.
void TakeRoundHeaderLine(std::string_view line, RoundHeader& header);

// "hh:mmam" on a 12-hour clock, and "mm/dd/yyyy".
std::string TimeText(const LocalTime& time);
std::string DateText(const LocalTime& time);

// The header, "@DATABEGIN n", "@STATS" and the 15 statistics lines of the
// writer's own character. With `round`, its Name line is the folder name
// and the round's lines follow the date.
void WriteDatafileStart(TextWriter& writer, std::int32_t ownNumber, const LocalTime& time,
                        const PlayerRecord& own, const RoundHeader* round = nullptr);

using StatsLines = std::array<std::string, kStatsLineCount>;

// The 15 @STATS lines of a character, as a datafile carries them.
StatsLines StatsLinesOf(const PlayerRecord& own);

// The n-th blank-separated word of a line (n counts from 1), or "".
std::string_view PickWord(std::string_view line, int n);

// Whether a line's first word, upper-cased, is the keyword (given in upper
// case). Compared in place, without building the upper-cased word.
bool IsKeywordLine(std::string_view line, std::string_view keyword);

struct ParsedStats {
  PeerSlot slot;
  int firstLineOutOfRange = 0;  // 1..15, or 0 when every number fits its field
};

// Reads the 15 @STATS lines by the ExchangedFields table.
ParsedStats ParseStats(const StatsLines& lines);

}  // namespace tavik
