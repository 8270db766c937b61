/*
 * Writes the header and the @STATS block of a datafile and takes such lines apart again.
 * StatsLinesOf turns a player record into lines and ParseStats turns lines into a peer slot; both
 * follow kExchangedFields, so a field has the same line and word on either side. The writing
 * functions return nothing: a failed write shows when the caller flushes or closes the TextWriter.
 */
#include "datafile/datafile_format.h"

#include "console/text.h"
#include "platform/ascii.h"

namespace tavik {
namespace {

std::string TwoDigits(int value) {
  std::string text = IntToText(value);
  return text.size() < 2 ? "0" + text : text;
}

}  // namespace

const SectionRow& RowOf(Section section) {
  // The enumerator is the index, so the rows of kSectionTable must stay in the order of Section.
  return kSectionTable[static_cast<std::size_t>(section)];
}

std::string TimeText(const LocalTime& time) {
  // Hours 0 and 12 both show as 12: 0:05 becomes 12:05am, and 13:07 becomes 01:07pm.
  const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  return TwoDigits(hour12) + ":" + TwoDigits(time.minute) + (time.hour < 12 ? "am" : "pm");
}

std::string DateText(const LocalTime& time) {
  return TwoDigits(time.month) + "/" + TwoDigits(time.day) + "/" + IntToText(time.year);
}

void WriteRoundHeaderLines(TextWriter& writer, const RoundHeader& round) {
  writer.WriteLine(std::string(kWorldPrefix) + round.world);
  for (std::size_t player = 0; player < round.seen.size(); ++player) {
    // A player without an imported datafile gets no line, so a world known for that player in
    // seenWorld is not written either.
    if (round.seen[player].empty()) continue;
    std::string line(kSeenPrefix);
    line.append(IntToText(static_cast<std::int32_t>(player))).append(" ");
    line.append(round.seen[player]);
    if (!round.seenWorld[player].empty()) line.append(" ").append(round.seenWorld[player]);
    writer.WriteLine(line);
  }
}

void WriteDatafileStart(TextWriter& writer, std::int32_t ownNumber, const LocalTime& time,
                        const PlayerRecord& own, const RoundHeader* round) {
  const std::string number = IntToText(ownNumber);
  writer.WriteLine("     Tavik Datafile");
  writer.WriteLine("     --------------");
  // Without a round the name comes from the player number, such as TKDATA.3 for player 3.
  writer.WriteLine(std::string(kNamePrefix) + (round ? round->name : "TKDATA." + number));
  writer.WriteLine(std::string(kTimePrefix) + TimeText(time));
  writer.WriteLine(std::string(kDatePrefix) + DateText(time));
  if (round) WriteRoundHeaderLines(writer, *round);
  writer.WriteLine("");
  writer.WriteLine(std::string(kDataBegin) + " " + number);
  writer.WriteLine(kStats);
  for (const std::string& line : StatsLinesOf(own)) writer.WriteLine(line);
}

void TakeRoundHeaderLine(std::string_view line, RoundHeader& header) {
  // Prefixes are compared byte for byte, case included, unlike the keywords in IsKeywordLine.
  if (line.starts_with(kNamePrefix)) {
    header.name = std::string(PickWord(line.substr(kNamePrefix.size()), 1));
  } else if (line.starts_with(kWorldPrefix)) {
    header.world = std::string(PickWord(line.substr(kWorldPrefix.size()), 1));
  } else if (line.starts_with(kSeenPrefix)) {
    const std::string_view rest = line.substr(kSeenPrefix.size());
    const std::string_view player = PickWord(rest, 1);
    // A player number of two digits, or one that is no digit, leaves the header unchanged.
    if (player.size() == 1 && player[0] >= '0' && player[0] <= '9') {
      const auto index = static_cast<std::size_t>(player[0] - '0');
      header.seen[index] = std::string(PickWord(rest, 2));
      // PickWord gives an empty text when the line has no third word, which stands for a world not
      // known.
      header.seenWorld[index] = std::string(PickWord(rest, 3));
    }
  }
}

StatsLines StatsLinesOf(const PlayerRecord& own) {
  // The table is in @STATS order: a line is its one text, or its numbers
  // joined by a blank.
  StatsLines lines;
  for (const ExchangedField& field : kExchangedFields) {
    // statsLine counts from 1, the array from 0.
    std::string& line = lines[static_cast<std::size_t>(field.statsLine - 1)];
    // The blank goes in front of the second and later words, so the fields of one line must stand
    // in word order in the table.
    if (field.word > 1) line += ' ';
    line += field.type == FieldType::kText ? own.GetText(field.offset, field.width)
                                           : IntToText(own.GetNumber(field.offset, field.type));
  }
  return lines;
}

// Each pass skips blanks and takes one word. In "@MailBegin   3" with n = 2, the first pass stops
// behind @MailBegin and the second finds "3". A run of blanks separates only once, unlike in
// SplitAtBlanks. The result is a view into `line`.
std::string_view PickWord(std::string_view line, int n) {
  std::size_t pos = 0;
  for (int word = 1;; ++word) {
    pos = line.find_first_not_of(' ', pos);
    if (pos == std::string_view::npos) return {};
    // For the last word find returns npos, the largest size_t, which min turns into the line's
    // length.
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    if (word == n) return line.substr(pos, end - pos);
    pos = end;
  }
}

bool IsKeywordLine(std::string_view line, std::string_view keyword) {
  const std::string_view word = PickWord(line, 1);
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Only the line's word is upper-cased, so a keyword given with a lower-case letter would not
    // match.
    if (AsciiUpper(word[i]) != keyword[i]) return false;
  }
  return true;
}

ParsedStats ParseStats(const StatsLines& lines) {
  ParsedStats parsed;
  for (std::size_t i = 0; i < kExchangedFieldCount; ++i) {
    const ExchangedField& field = kExchangedFields[i];
    const std::string& line = lines[static_cast<std::size_t>(field.statsLine - 1)];
    // Slot fields and table rows share the index i.
    FieldValue& value = parsed.slot.fields[i];
    if (field.type == FieldType::kText) {
      // A text field takes the line from its first byte, leading blanks included, up to the
      // field's width.
      const std::string_view text = Bounded(line, field.width);
      value.text = field.statsLine == kUpperCasedStatsLine ? UpperText(text) : std::string(text);
      continue;
    }
    // A missing word is empty and reads as 0, as does a malformed one.
    const std::int32_t number = TextToInt(PickWord(line, field.word));
    const FieldRange range = RangeOf(field.type);
    // Only the first offending line is kept. Parsing goes on and the number is stored all the
    // same, so a caller has to look at firstLineOutOfRange before using the slot.
    if ((number < range.low || number > range.high) && parsed.firstLineOutOfRange == 0) {
      parsed.firstLineOutOfRange = field.statsLine;
    }
    value.number = number;
  }
  return parsed;
}

}  // namespace tavik
