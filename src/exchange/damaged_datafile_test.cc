// Datafiles as they arrive when something went wrong on the way: cut short,
// with other line ends, control bytes, huge lines, impossible numbers. A
// damaged file is refused with nothing changed; a whole one applies once.
#include <cstdio>

#include "exchange/import_command.h"
#include "exchange_fixture.h"

namespace tavik {
namespace {

using testing::BoardOf;
using testing::Concat;
using testing::CrLf;
using Lines = std::vector<std::string>;

// Tests address these lines by index, so a line added or removed here or in SampleStats moves
// them: 27 is the attack line, 32 and 33 are the bar lines and 36 is the news line.
Lines FullDatafile() {
  return Concat(Concat({"     Tavik Datafile", "     --------------", "(*-  Name: TKDATA.5",
                        "(*-  Time: 01:07pm", "(*-  Date: 07/03/2026", "", "@DATABEGIN 5"},
                       testing::SampleStats("Visitor")),
                {"@MAILBEGIN 1",
                 "for one",
                 "@MAILEND",
                 "@MAILBEGIN 2",
                 "`4Grim `2has attacked you!",
                 "`2You have killed `4Grim `2in self defense!",
                 "`.  `2You receive`0 150`2 experience!",
                 "@MAILEND",
                 "@BARSTART",
                 "bar1",
                 "bar2",
                 "@BAREND",
                 "@LOGSTART",
                 "news",
                 "@LOGEND",
                 "@DARKSTART",
                 "dark1",
                 "dark2",
                 "@DARKEND",
                 "@FLOWERSTART",
                 "rose",
                 "@FLOWEREND",
                 "@DIRTSTART",
                 "dirt1",
                 "dirt2",
                 "dirt3",
                 "@DIRTEND",
                 "@DATAEND"});
}

// Imports within one test share one world, so what an accepted datafile applies is still there for
// the next, and the order of the calls matters. GoogleTest builds a new fixture for each TEST_F.
class DamagedDatafileTest : public testing::ExchangeFixture {
 protected:
  DamagedDatafileTest() {
    WritePlayerFile(testing::MakeCharacter("Hero", 100));
    world.WriteHost("BAR.TXT", CrLf(BoardOf("b")));
    world.WriteHost("lognow.txt", CrLf({"h1", "h2", "h3", "h4"}));
    world.WriteHost("dirt.txt", CrLf({"x", "y", "z"}));
  }

  // Imports the bytes as tkdata.in; true when the import completed.
  bool Import(const std::string& bytes) {
    world.WriteWork("tkdata.in", bytes);
    console = testing::ScriptedConsole("tkdata.in\r ");
    ImportCommand(session);
    return console.Screen().ends_with("Import complete: TKDATA.IN\n");
  }
  // Imports and expects a refusal that changes nothing.
  void ExpectRefused(const std::string& bytes, const std::string& why) {
    // Written before the snapshot because Import writes the same bytes again; otherwise a new or
    // different tkdata.in would itself count as a change.
    world.WriteWork("tkdata.in", bytes);
    const auto before = testing::Snapshot(world.Work(""));
    const auto slots = session.peerSlots;
    EXPECT_FALSE(Import(bytes)) << why;
    EXPECT_NE(console.Screen().find("This file cannot be processed."), std::string::npos) << why;
    const auto after = testing::Snapshot(world.Work(""));
    for (const auto& [path, content] : before) {
      const auto now = after.find(path);
      EXPECT_TRUE(now != after.end() && now->second == content) << why << ": " << path;
    }
    // The loop finds files that vanished or changed; the equal count then rules out an added one.
    EXPECT_EQ(after.size(), before.size()) << why;
    EXPECT_TRUE(session.peerSlots == slots) << why;
  }
};

TEST_F(DamagedDatafileTest, EveryCutIsRefusedAndTheWholeFileAppliesOnce) {
  const std::string whole = CrLf(FullDatafile());
  const std::size_t dataEnd = whole.rfind("@DATAEND");
  int cuts = 0;
  // Runs from the empty file to the one ending in "@DATAEN", the longest cut that lacks the full
  // closing keyword. The whole file must still be accepted afterwards, so no refused cut may leave
  // it looking already imported.
  for (std::size_t cut = 0; cut < dataEnd + 8; ++cut) {
    ExpectRefused(whole.substr(0, cut), "cut at byte " + std::to_string(cut));
    ++cuts;
  }
  std::printf("damaged datafiles: %d cut datafiles tried, every one refused\n", cuts);
  EXPECT_TRUE(Import(whole.substr(0, dataEnd + 8))) << "@DATAEND without its line end";
  // The 100 given to MakeCharacter plus the 150 from the mail to player 2 make 250; a second award
  // would make 400.
  EXPECT_EQ(Record(2).GetNumber(158, FieldType::kInt32), 250);
  ExpectRefused(whole.substr(0, dataEnd + 8), "the same file a second time");
  EXPECT_EQ(Record(2).GetNumber(158, FieldType::kInt32), 250) << "awarded once";
}

TEST_F(DamagedDatafileTest, LineEndsControlBytesAndLongLines) {
  const Lines lines = FullDatafile();
  std::string crOnly;
  for (const auto& line : lines) crOnly += line + "\r";
  EXPECT_TRUE(Import(crOnly)) << "CR alone ends a line";

  std::string lfOnly;
  for (const auto& line : lines) lfOnly += line + "\n";
  ExpectRefused(lfOnly, "LF alone is a character, so the file is one line");

  std::string mixed;
  for (std::size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + (i % 2 ? "\r" : "\r\n");
  mixed = "mixed " + mixed;
  EXPECT_TRUE(Import(mixed)) << "CR and CR LF may mix";

  std::string ctrlZ = CrLf(FullDatafile());
  // The byte lands after the mail, which leaves every keyword from @BARSTART to @DATAEND behind
  // it.
  ctrlZ.insert(ctrlZ.find("@BARSTART"), "\x1a");
  ExpectRefused(ctrlZ, "Ctrl-Z ends the file in the middle");

  Lines huge = FullDatafile();
  // Counted from the end: @DATAEND is size() - 1 and the single flower line is size() - 8.
  huge[huge.size() - 8] = std::string(10000, 'r');  // a garden line
  huge[33] = std::string(10000, 'b');               // a bar line
  huge[27] = std::string(5000, 'm') + "has attacked you!";
  ASSERT_TRUE(Import(CrLf(huge)));
  EXPECT_EQ(world.ReadHost("BAR.TXT").substr(world.ReadHost("BAR.TXT").size() - 82),
            std::string(80, 'b') + "\r\n");
  EXPECT_NE(world.ReadHost("garden.txt").find(std::string(255, 'r') + "\r\n"), std::string::npos);

  Lines nul = FullDatafile();
  // The length is given because a string built from the bare literal would stop at the first zero
  // byte: 4 + 1 + 4 + 1 + 3 = 13, and 15 with the CR LF below.
  nul[36] = std::string("news\0with\0nul", 13);
  nul[32] = std::string("\0", 1);
  ASSERT_TRUE(Import(CrLf(nul)));
  EXPECT_NE(world.ReadHost("lognow.txt").find(std::string("news\0with\0nul\r\n", 15)),
            std::string::npos);
}

TEST_F(DamagedDatafileTest, SenderNumbers) {
  // Accepting 0 and 9 while refusing -1 and 10 pins both edges of the range. 2 lies within it and
  // is refused all the same; x, which is no number, is accepted.
  const struct {
    std::string sender;
    bool accepted;
  } kCases[] = {{"10", false},     {"-1", false}, {"99999", false}, {"x", true}, {"65535", false},
                {"-32768", false}, {"0", true},   {"9", true},      {"2", false}};
  for (const auto& c : kCases) {
    Lines datafile = {"@DATABEGIN " + c.sender, "@DATAEND"};
    if (c.accepted) {
      EXPECT_TRUE(Import(CrLf(datafile) + c.sender)) << c.sender;
    } else {
      ExpectRefused(CrLf(datafile), "sender " + c.sender);
    }
  }
}

// The numeric words of the @STATS lines and the bits of the field each one
// fills, written out here so that the test does not lean on the field table
// it checks.
struct StatsNumber {
  int line;
  int word;
  int bits;
};
constexpr StatsNumber kStatsNumbers[] = {
    {3, 1, 16},  {3, 2, 16},  {6, 1, 16},  {6, 2, 16},  {7, 1, 32}, {7, 2, 32},  {8, 1, 16},
    {8, 2, 16},  {9, 1, 16},  {9, 2, 16},  {10, 1, 16}, {10, 2, 8}, {11, 1, 8},  {11, 2, 8},
    {12, 1, 16}, {12, 2, 16}, {13, 1, 32}, {13, 2, 16}, {14, 1, 8}, {14, 2, 16}, {15, 1, 16},
};

TEST_F(DamagedDatafileTest, StatsNumbersJustInsideAndJustOutsideEachField) {
  for (const StatsNumber& number : kStatsNumbers) {
    // For 8 bits this gives -128 to 127. The 64-bit type leaves room for low - 1 and high + 1 of a
    // 32-bit field.
    const std::int64_t high = (std::int64_t{1} << (number.bits - 1)) - 1;
    const std::int64_t low = -high - 1;
    for (const std::int64_t value : {low - 1, low, high, high + 1}) {
      Lines stats = {"@DATABEGIN 5", "@STATS", "V",   "T",   "0 0", "",    "",    "0 0", "0 0",
                     "0 0",          "0 0",    "0 0", "0 0", "0 0", "0 0", "0 0", "0"};
      std::string& line = stats[static_cast<std::size_t>(number.line) + 1];
      const std::string text = std::to_string(value);
      line = number.word == 1 ? (number.line == 15 ? text : text + " 0") : "0 " + text;
      stats.push_back("@DATAEND");
      const bool inside = value >= low && value <= high;
      // A value beyond 32 bits is no number at all, and reads as 0.
      const bool readsAsNumber = value >= INT32_MIN && value <= INT32_MAX;
      const std::string bytes = CrLf(stats) + std::to_string(number.line * 2 + number.word) + text;
      // A 16-bit field refuses 32768, but for a 32-bit field 2147483648 reads as 0 and goes
      // through, so those fields have no refused case here.
      if (inside || !readsAsNumber) {
        EXPECT_TRUE(Import(bytes)) << "line " << number.line << " value " << value;
      } else {
        ExpectRefused(bytes, "line " + std::to_string(number.line) + " value " + text);
        // The console still holds the screen of the Import that ExpectRefused ran.
        EXPECT_TRUE(console.Screen().ends_with(
            "The number on @STATS line " + std::to_string(number.line) + " is out of range.\n"));
      }
    }
  }
}

}  // namespace
}  // namespace tavik
