/*
 * Drives the key helpers with scripted keys and compares the value returned, the text on the
 * screen and the keys left unread.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include "scripted_console.h"

namespace tavik {
namespace {

using testing::ScriptedConsole;

TEST(ReadLineFromConsole, EditsTheEntry) {
  // The NUL case passes its length, as the string would otherwise end at the NUL. In the last case
  // 126 characters fill the entry, Backspace frees one place and y takes it.
  const struct {
    std::string keys;
    std::string entry;
  } kCases[] = {
      {"abc\r", "abc"},
      {"abc\n", "abc"},
      {"abx\bc\r", "abc"},
      {"abx\x7f"
       "c\r",
       "abc"},
      {"\b\bab\r", "ab"},
      {"abc\x1b"
       "de\r",
       "de"},
      {std::string("a\0b\r", 4), "ab"},
      {"\r", ""},
      {std::string(130, 'x') + "\r", std::string(126, 'x')},
      {std::string(126, 'x') + "\by\r", std::string(125, 'x') + "y"},
  };
  for (const auto& c : kCases) {
    ScriptedConsole console(c.keys);
    EXPECT_EQ(ReadLineFromConsole(console), c.entry);
    EXPECT_TRUE(console.Screen().ends_with("\n")) << "Enter writes a line end";
    // Refused and ignored keys must be read as well, not left for the next prompt.
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

TEST(ReadLineFromConsole, EchoesAndErasesOnScreen) {
  ScriptedConsole console("ab\bc\r");
  ReadLineFromConsole(console);
  EXPECT_EQ(console.Screen(), "ab\b \bc\n");
}

TEST(ReadLineFromConsole, BreakAndEndOfInputEndTheSession) {
  ScriptedConsole broken("ab\x03");
  EXPECT_THROW(
      {
        try {
          ReadLineFromConsole(broken);
        } catch (const SessionEnded& end) {
          EXPECT_EQ(end.how, SessionEnd::kBreak);
          // Rethrown so that EXPECT_THROW still sees the exception after its reason has been
          // checked.
          throw;
        }
      },
      SessionEnded);
  EXPECT_TRUE(broken.Screen().ends_with("^C\n"));
  // No Enter follows, so running out of keys has to end the session rather than return "ab".
  ScriptedConsole ended("ab");
  EXPECT_THROW(ReadLineFromConsole(ended), SessionEnded);
}

TEST(ReadYesNo, IgnoresEveryOtherKey) {
  ScriptedConsole yes("xq1y");
  EXPECT_TRUE(ReadYesNo(yes));
  ScriptedConsole no("zN");
  EXPECT_FALSE(ReadYesNo(no));
  EXPECT_EQ(no.Screen(), "") << "nothing is echoed";
}

}  // namespace
}  // namespace tavik
