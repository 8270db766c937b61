// The colour writers on arbitrary text against the scripted console: they
// never read past the text, and what they write is the text without its
// colour codes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/colour_writer.h"
#include "scripted_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string plain;
  bool noLineEnd = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      plain += text[i];
    } else if (i + 1 < text.size()) {
      noLineEnd = noLineEnd || text[i + 1] == 'S';
      ++i;
    }
  }
  tavik::testing::ScriptedConsole colour;
  tavik::WriteColour(colour, text);
  if (colour.Screen() != plain) __builtin_trap();
  tavik::testing::ScriptedConsole line;
  tavik::WriteColourLine(line, text);
  if (line.Screen() != (noLineEnd ? plain : plain + "\n")) __builtin_trap();
  if (line.Foreground() < 0 || line.Foreground() > 15 || line.Background() < 0 ||
      line.Background() > 7) {
    __builtin_trap();
  }
  return 0;
}
