// The text form of the exchange datafile, shared by the writer and the
// reader: keywords, header, the time and date texts, the @STATS lines, and
// the word picking by which a reader takes a line apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "hostdata/exchanged_fields.h"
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

struct SectionKeywords {
  Section section;
  std::string_view start;
  std::string_view end;
};

inline constexpr std::array<SectionKeywords, 5> kSectionKeywords = {{
    {Section::kBar, "@BARSTART", "@BAREND"},
    {Section::kNews, "@LOGSTART", "@LOGEND"},
    {Section::kDarkBar, "@DARKSTART", "@DARKEND"},
    {Section::kGarden, "@FLOWERSTART", "@FLOWEREND"},
    {Section::kDirt, "@DIRTSTART", "@DIRTEND"},
}};

const SectionKeywords& KeywordsOf(Section section);

// Header lines that people read, and that a reader may pick up.
inline constexpr std::string_view kTimePrefix = "(*-  Time: ";
inline constexpr std::string_view kDatePrefix = "(*-  Date: ";

// "hh:mmam" on a 12-hour clock, and "mm/dd/yyyy".
std::string TimeText(const LocalTime& time);
std::string DateText(const LocalTime& time);

// The header, "@DATABEGIN n", "@STATS" and the 15 statistics lines of the
// writer's own character.
void WriteDatafileStart(TextWriter& writer, std::int32_t ownNumber, const LocalTime& time,
                        const PlayerRecord& own);

// The n-th blank-separated word of a line (n counts from 1), or "".
std::string_view PickWord(std::string_view line, int n);

// Whether a line's first word, upper-cased, is the keyword (given in upper
// case). Compared in place, without building the upper-cased word.
bool IsKeywordLine(std::string_view line, std::string_view keyword);

using StatsLines = std::array<std::string, kStatsLineCount>;

struct ParsedStats {
  PeerSlot slot;
  int firstLineOutOfRange = 0;  // 1..15, or 0 when every number fits its field
};

// Reads the 15 @STATS lines by the ExchangedFields table.
ParsedStats ParseStats(const StatsLines& lines);

}  // namespace tavik
