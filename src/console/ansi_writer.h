// The console's operations as the bytes that a terminal understands: colours
// as ANSI SGR sequences, sent only when text is about to show them, clear
// screen, CR LF, and text in which every control byte that a terminal would
// act on is shown as '?', so that file contents and names cannot drive it.
// The bytes are gathered until they are taken, to be written out in one go.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

class AnsiWriter {
 public:
  // DOS palette numbers: foreground 0..15, background 0..7.
  void SetForeground(int colour) { wantedForeground_ = colour & 15; }
  void SetBackground(int colour) { wantedBackground_ = colour & 7; }
  // ESC[0m, the terminal's own default, taken to be light grey on black.
  void ResetColours();
  // The current colours, then ESC[2J ESC[H.
  void ClearScreen();
  // The text in the current colours; BEL, BS, TAB, LF and CR pass as they
  // are, every other byte below 32 and 127 become '?'.
  void Text(std::string_view text);
  void LineEnd() { bytes_.append("\r\n"); }

  // The bytes gathered since the last ClearBytes.
  const std::string& Bytes() const { return bytes_; }
  void ClearBytes() { bytes_.clear(); }

 private:
  void ApplyColours();

  std::string bytes_;
  // A terminal starts in its own default, taken to be light grey on black.
  int shownForeground_ = 7;
  int shownBackground_ = 0;
  int wantedForeground_ = 7;
  int wantedBackground_ = 0;
};

}  // namespace tavik
