/*
 * Splits a message at its backquotes, writes the pieces between them and looks up the character
 * after each backquote in a table built at compile time. Both colour writers share that loop and
 * differ only in what they do with its result, the flag for code S. WriteLines stands apart: it
 * splits at LF and leaves backquotes in the text.
 */
#include "console/colour_writer.h"

#include <array>

namespace tavik {
namespace {

enum class Effect : unsigned char { kNone, kForeground, kBackground, kNoLineEnd };

struct ColourCode {
  Effect effect = Effect::kNone;
  unsigned char colour = 0;
};

// Every code character and what it does; anything else is dropped unseen.
constexpr std::array<ColourCode, 256> MakeCodeTable() {
  // Value initialisation leaves every entry at kNone, so characters not listed below do nothing.
  std::array<ColourCode, 256> table{};
  constexpr struct {
    char code;
    Effect effect;
    unsigned char colour;
  } kCodes[] = {
      {'1', Effect::kForeground, 1},  {'2', Effect::kForeground, 2},
      {'3', Effect::kForeground, 3},  {'4', Effect::kForeground, 4},
      {'5', Effect::kForeground, 5},  {'6', Effect::kForeground, 6},
      {'7', Effect::kForeground, 7},  {'8', Effect::kForeground, 8},
      {'9', Effect::kForeground, 9},  {'0', Effect::kForeground, 10},
      {'!', Effect::kForeground, 11}, {'@', Effect::kForeground, 12},
      {'#', Effect::kForeground, 13}, {'$', Effect::kForeground, 14},
      {'%', Effect::kForeground, 15}, {'`', Effect::kForeground, 0},
      {'^', Effect::kBackground, 1},  {'&', Effect::kBackground, 2},
      {'*', Effect::kBackground, 3},  {'(', Effect::kBackground, 4},
      {')', Effect::kBackground, 5},  {'_', Effect::kBackground, 6},
      {'+', Effect::kBackground, 7},  {'|', Effect::kBackground, 0},
      {'S', Effect::kNoLineEnd, 0},
  };
  for (const auto& code : kCodes) {
    // The cast keeps the index within 0 to 255 where char is signed; the lookup in WriteCoded
    // needs the same one.
    table[static_cast<unsigned char>(code.code)] = {code.effect, code.colour};
  }
  return table;
}

constexpr std::array<ColourCode, 256> kCodeTable = MakeCodeTable();

// Writes the text with its codes applied; returns whether it held the code S.
bool WriteCoded(Console& console, std::string_view text) {
  bool noLineEnd = false;
  for (;;) {
    const std::size_t quote = text.find('`');
    // With no backquote left, quote is npos and this writes the whole rest. For "`@[`!C" it writes
    // nothing, then "[" in 12, then "C" in 11.
    console.Write(text.substr(0, quote));
    if (quote == std::string_view::npos) return noLineEnd;
    // A backquote that ends the text has no code character: it is dropped.
    if (quote + 1 >= text.size()) return noLineEnd;
    const ColourCode code = kCodeTable[static_cast<unsigned char>(text[quote + 1])];
    switch (code.effect) {
      case Effect::kForeground:
        console.SetForeground(code.colour);
        break;
      case Effect::kBackground:
        console.SetBackground(code.colour);
        break;
      case Effect::kNoLineEnd:
        // Only noted here: the text after the code is still written, so S works at any place in
        // the message.
        noLineEnd = true;
        break;
      case Effect::kNone:
        break;
    }
    text.remove_prefix(quote + 2);
  }
}

}  // namespace

void WriteColour(Console& console, std::string_view text) { WriteCoded(console, text); }

void WriteColourLine(Console& console, std::string_view text) {
  if (!WriteCoded(console, text)) console.LineEnd();
}

void WriteLines(Console& console, std::string_view text) {
  // An LF at the very end adds no empty line: "a\n" is one line and "a\n\nb" is three. Empty text
  // writes nothing.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    console.Write(text.substr(0, end));
    console.LineEnd();
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace tavik
