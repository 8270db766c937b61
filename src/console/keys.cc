/*
 * Turns single key reads into answers and edited text. Input comes through Console::ReadKey, which
 * does not echo, so what the user sees of an entry is written here. A SessionEnded thrown by a
 * read or write passes straight through, and a partly typed entry is lost with it.
 */
#include "console/keys.h"

#include "platform/ascii.h"

namespace tavik {
namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kEscape = 27;

// A backspace alone only moves the cursor, so each character is stepped over, blanked and stepped
// over again.
void EraseLastCharacters(Console& console, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) console.Write("\b \b");
}

}  // namespace

unsigned char ReadUpperKey(Console& console) {
  return static_cast<unsigned char>(AsciiUpper(static_cast<char>(console.ReadKey())));
}

void WaitForKey(Console& console) { console.ReadKey(); }

bool ReadYesNo(Console& console) {
  for (;;) {
    const unsigned char key = ReadUpperKey(console);
    if (key == 'Y') return true;
    if (key == 'N') return false;
  }
}

std::string ReadLineFromConsole(Console& console) {
  std::string entry;
  for (;;) {
    const unsigned char key = console.ReadKey();
    if (key == '\r' || key == '\n') break;
    if (key == kBackspace || key == kDelete) {
      // Without this check an extra Backspace would erase screen text in front of the entry.
      if (!entry.empty()) {
        entry.pop_back();
        EraseLastCharacters(console, 1);
      }
    } else if (key == kEscape) {
      EraseLastCharacters(console, entry.size());
      entry.clear();
    } else if (key != 0 && entry.size() < kLineInputLimit) {
      // Only an accepted byte is echoed, so entry.size() stays the number of characters that Esc
      // has to erase.
      entry.push_back(static_cast<char>(key));
      console.Write(std::string_view(entry).substr(entry.size() - 1));
    }
  }
  console.LineEnd();
  return entry;
}

}  // namespace tavik
