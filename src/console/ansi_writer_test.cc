/*
 * Checks the exact bytes that AnsiWriter gathers, first for each palette colour and then for short
 * sequences of operations. Each case begins with a new writer, because the bytes sent depend on
 * the colours already shown. The last test covers the one thing that outlives ClearBytes, the
 * record of those colours.
 */
#include "console/ansi_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tavik {
namespace {

// DOS colour number and the ANSI colour digit of the same colour, written
// out here on their own rather than taken from the writer.
constexpr struct {
  int dos;
  char ansi;
} kPalette[] = {
    {0, '0'}, {1, '4'}, {2, '2'}, {3, '6'}, {4, '1'}, {5, '5'}, {6, '3'}, {7, '7'},
};

TEST(AnsiWriterTest, EveryColourHasItsSequence) {
  for (const auto& colour : kPalette) {
    AnsiWriter dark;
    // Without this step colour 7 as foreground and colour 0 as background would equal the starting
    // colours, and nothing would be sent for them. The background one further on, modulo 8, is
    // never the one under test.
    dark.SetForeground(15);  // shown first, so that both changes are sent after
    dark.SetBackground((colour.dos + 1) % 8);
    dark.Text("-");
    dark.ClearBytes();
    dark.SetForeground(colour.dos);
    dark.SetBackground(colour.dos);
    dark.Text("x");
    EXPECT_EQ(dark.Bytes(), std::string("\x1b[3") + colour.ansi + ";4" + colour.ansi + "mx")
        << colour.dos;

    AnsiWriter bright;
    // The background stays at its starting 0, so the sequence holds the foreground alone, such as
    // 91 for colour 12.
    bright.SetForeground(colour.dos + 8);
    bright.Text("x");
    EXPECT_EQ(bright.Bytes(), std::string("\x1b[9") + colour.ansi + "mx") << colour.dos + 8;
  }
}

TEST(AnsiWriterTest, OperationsMakeTheseBytes) {
  const struct {
    std::string_view name;
    std::function<void(AnsiWriter&)> run;
    // Made from a literal, so it would end at the first NUL; no case expects one.
    std::string_view bytes;
  } kCases[] = {
      {"text in the starting colours", [](AnsiWriter& w) { w.Text("Tavik"); }, "Tavik"},
      {"a colour is sent only when text shows it",
       [](AnsiWriter& w) {
         w.SetForeground(14);
         w.SetForeground(12);
       },
       ""},
      {"the last colour set counts",
       [](AnsiWriter& w) {
         w.SetForeground(14);
         w.SetForeground(12);
         w.Text("a");
       },
       "\x1b[91ma"},
      {"both colours in one sequence",
       [](AnsiWriter& w) {
         w.SetForeground(14);
         w.SetBackground(1);
         w.Text("a");
       },
       "\x1b[93;44ma"},
      {"background alone",
       [](AnsiWriter& w) {
         // The foreground is still the starting 7, so neither its digits nor the semicolon appear.
         w.SetBackground(4);
         w.Text("a");
       },
       "\x1b[41ma"},
      {"an unchanged colour is not sent again",
       [](AnsiWriter& w) {
         w.SetForeground(11);
         w.Text("a");
         w.SetForeground(11);
         w.Text("b");
       },
       "\x1b[96mab"},
      {"back to the starting colour is sent",
       [](AnsiWriter& w) {
         w.SetForeground(8);
         w.Text("a");
         // 7 is the starting colour, but 8 is the one shown by now, so 37 has to be sent.
         w.SetForeground(7);
         w.Text("b");
       },
       "\x1b[90ma\x1b[37mb"},
      {"empty text sends no colour",
       [](AnsiWriter& w) {
         // Text returns on an empty string before it applies colours, so the wish for 8 stays
         // pending.
         w.SetForeground(8);
         w.Text("");
       },
       ""},
      {"clear screen after the colours",
       [](AnsiWriter& w) {
         // The background goes out before the erase, since many terminals fill the cleared screen
         // with the current background.
         w.SetBackground(1);
         w.ClearScreen();
       },
       "\x1b[44m\x1b[2J\x1b[H"},
      {"a line end is CR LF and sends no colour",
       [](AnsiWriter& w) {
         w.SetForeground(2);
         w.LineEnd();
       },
       "\r\n"},
      {"reset, then the default colours count as shown",
       [](AnsiWriter& w) {
         w.SetForeground(10);
         w.Text("a");
         // The reset sets both the wanted and the shown colours to 7 on 0, so asking for 7 next
         // sends nothing before the b.
         w.ResetColours();
         w.SetForeground(7);
         w.Text("b");
       },
       "\x1b[92ma\x1b[0mb"},
      {"colours beyond the palette wrap",
       [](AnsiWriter& w) {
         // 20 & 15 is 4, which is sent as 31, and 10 & 7 is 2, sent as 42.
         w.SetForeground(16 + 4);
         w.SetBackground(8 + 2);
         w.Text("a");
       },
       "\x1b[31;42ma"},
      {"BEL, BS, TAB, LF and CR pass", [](AnsiWriter& w) { w.Text("\a\b\t\n\r"); }, "\a\b\t\n\r"},
      {"other control bytes and DEL become '?'",
       [](AnsiWriter& w) { w.Text(std::string_view("\x00\x01\x1b[2J\x0b\x0c\x1a\x7f", 10)); },
       "???[2J????"},
      {"bytes from 128 up pass", [](AnsiWriter& w) { w.Text("\x80\xe9\xff"); }, "\x80\xe9\xff"},
  };
  for (const auto& c : kCases) {
    AnsiWriter writer;
    c.run(writer);
    EXPECT_EQ(writer.Bytes(), c.bytes) << c.name;
  }
}

TEST(AnsiWriterTest, ClearedBytesAreGoneButTheColoursStay) {
  AnsiWriter writer;
  writer.SetForeground(14);
  writer.Text("a");
  writer.ClearBytes();
  // The writer still counts 14 as shown, so no sequence comes before the b. Clearing drops bytes
  // that were taken, not what the terminal has been told.
  writer.Text("b");
  EXPECT_EQ(writer.Bytes(), "b");
}

}  // namespace
}  // namespace tavik
