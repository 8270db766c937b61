/*
 * Setting a colour only records a wish. Text and ClearScreen go through ApplyColours, which
 * compares the wish with what the terminal was last told, sends the difference and notes it as
 * shown. Code that sends a colour by another way must update the shown pair too, as ResetColours
 * does.
 */
#include "console/ansi_writer.h"

namespace tavik {
namespace {

// DOS colours 0..7 in ANSI order: black, blue, green, cyan, red, magenta,
// brown, light grey.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

bool IsShownAsIs(unsigned char c) {
  return c >= 32 ? c != 127 : (c == 7 || c == 8 || c == 9 || c == 10 || c == 13);
}

}  // namespace

void AnsiWriter::ApplyColours() {
  const bool foreground = wantedForeground_ != shownForeground_;
  const bool background = wantedBackground_ != shownBackground_;
  if (!foreground && !background) return;
  bytes_ += "\x1b[";
  if (foreground) {
    // Colours 8 to 15 take the bright codes 90 to 97: 12 gives '9' and kAnsiDigit[4], so 91.
    bytes_ += wantedForeground_ < 8 ? '3' : '9';
    bytes_ += kAnsiDigit[wantedForeground_ & 7];
  }
  if (background) {
    if (foreground) bytes_ += ';';
    bytes_ += '4';
    bytes_ += kAnsiDigit[wantedBackground_];
  }
  bytes_ += 'm';
  shownForeground_ = wantedForeground_;
  shownBackground_ = wantedBackground_;
}

void AnsiWriter::ResetColours() {
  bytes_.append("\x1b[0m");
  shownForeground_ = wantedForeground_ = 7;
  shownBackground_ = wantedBackground_ = 0;
}

void AnsiWriter::ClearScreen() {
  ApplyColours();
  bytes_.append("\x1b[2J\x1b[H");
}

void AnsiWriter::Text(std::string_view text) {
  if (text.empty()) return;
  ApplyColours();
  for (const char c : text) bytes_.push_back(IsShownAsIs(static_cast<unsigned char>(c)) ? c : '?');
}

}  // namespace tavik
