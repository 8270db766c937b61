/*
 * Runs exports against a scratch host directory and working directory, then compares what they
 * leave behind: the datafile's lines, the marks, the mail files and the screen. The table tests
 * write one shared file, set the marks that say what was sent before, and call Blocks(), which
 * exports and returns only the part the case is about. The command tests script the keys and
 * compare the whole dialogue, and two tests fail one file operation after another to check what
 * survives. The marks live in the session and move on with a successful export, so a loop over
 * cases has to set them again before each one.
 */
#include <filesystem>

#include "console/screen_rhythm.h"
#include "console/text.h"
#include "exchange/export_command.h"
#include "exchange/marks.h"
#include "exchange_fixture.h"

namespace tavik {
namespace {

using testing::BoardOf;
using testing::Concat;
using testing::CrLf;
using Lines = std::vector<std::string>;

// Holds one character, Hero, as the own player's record; the tests add the host files they need
// themselves. The screens and headers below show the own number to be 2.
class ExportTest : public testing::ExchangeFixture {
 protected:
  ExportTest() { WritePlayerFile(testing::MakeCharacter("Hero")); }

  // The datafile's lines after the 23 header and statistics lines.
  Lines Blocks() {
    // ExportDatafile takes the statistics from the working record and leaves reading PLAYER.DAT to
    // its caller, so the record is loaded here by hand.
    session.workingRecord = Record(session.ownNumber);
    const ExportedDatafile exported = ExportDatafile(session);
    EXPECT_TRUE(exported.failure.Ok()) << FailureText(exported.failure);
    Lines lines;
    std::string text = world.ReadWork("tkdata.out");
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    EXPECT_EQ(lines.back(), "@DATAEND");
    // Eight lines lead up to and include @STATS and fifteen follow for the statistics, so index 23
    // is the first line of a block. With @DATAEND dropped as well, an export that has nothing to
    // send gives an empty list.
    return Lines(lines.begin() + 23, lines.end() - 1);
  }
};

// The lines are taken by value, so the markers go into a copy and the case's own list stays as it
// was. An empty list still gives the two marker lines, which is what an empty mail file is
// expected to produce.
Lines Block(std::string_view start, Lines lines, std::string_view end) {
  lines.insert(lines.begin(), std::string(start));
  lines.emplace_back(end);
  return lines;
}

// Slice(board, 3, 18) runs from index 2 up to but not including index 18, which is 16 lines.
Lines Slice(const Lines& lines, int first, int last) {  // 1-based, inclusive
  return Lines(lines.begin() + first - 1, lines.begin() + last);
}

TEST_F(ExportTest, BoardStatesAgainstTheMarks) {
  const Lines board = BoardOf("b");
  const struct {
    std::string name;
    std::string content;
    std::string mark1, mark2;
    Lines block;  // empty: no block
  } kCases[] = {
      {"entry found at lines 1-2", CrLf(board), "b1", "b2", Slice(board, 3, 18)},
      {"entry found at lines 15-16", CrLf(board), "b15", "b16", Slice(board, 17, 18)},
      {"entry still at lines 17-18", CrLf(board), "b17", "b18", {}},
      {"entry gone", CrLf(board), "gone1", "gone2", {}},
      {"entry twice: the lowest wins", CrLf({"x", "y", "a", "b", "x", "y"}), "x", "y",
       Concat(Lines{"a", "b", "x", "y"}, Lines(12, ""))},
      {"short board padded", CrLf({"a", "b", "c"}), "a", "b", Concat(Lines{"c"}, Lines(15, ""))},
      {"both marks empty find the first empty pair", CrLf({"a", "b", "", "", "c"}), "", "",
       Concat(Lines{"c"}, Lines(13, ""))},
      {"a long line is compared by its first 80 characters",
       CrLf({std::string(90, 'L'), "m", "new1", "new2"}), std::string(80, 'L'), "m",
       Concat(Lines{"new1", "new2"}, Lines(14, ""))},
  };
  for (const auto& c : kCases) {
    world.WriteHost("BAR.TXT", c.content);
    // The export before this one left its own marks in the session; without the reset they would
    // leak into this case.
    session.marks = {};
    session.marks.barMark1 = c.mark1;
    session.marks.barMark2 = c.mark2;
    session.marks.dirtMark1 = "unused";  // no dirt file: no dirt block
    const Lines expected = c.block.empty() ? Lines{} : Block("@BARSTART", c.block, "@BAREND");
    EXPECT_EQ(Blocks(), expected) << c.name;
  }
}

TEST_F(ExportTest, GardenCases) {
  const struct {
    std::string name;
    Lines garden;
    std::string mark1, mark2;
    Lines block;
  } kCases[] = {
      {"marks at the end: nothing new", {"a", "b", "c"}, "b", "c", {}},
      {"lines after the marks", {"a", "b", "c", "d"}, "a", "b", {"c", "d"}},
      {"empty first mark and line 1", {"a", "b", "c"}, "", "a", {"b", "c"}},
      {"first place from the top wins",
       {"x", "y", "z", "x", "y", "w"},
       "x",
       "y",
       {"z", "x", "y", "w"}},
      {"both marks empty, no empty lines", {"a", "b"}, "", "", {}},
      {"both marks empty, empty line 1", {"", "b"}, "", "", {"b"}},
      {"marks gone", {"a", "b"}, "q", "r", {}},
      {"copied lines are not cut to 80",
       {"a", std::string(200, 'g')},
       "",
       "a",
       {std::string(200, 'g')}},
  };
  for (const auto& c : kCases) {
    world.WriteHost("garden.txt", CrLf(c.garden));
    session.marks = {};
    session.marks.gardenMark1 = c.mark1;
    session.marks.gardenMark2 = c.mark2;
    // A pair of marks that is not on the board gives no block, as the "entry gone" case shows, so
    // the bar adds nothing to these results.
    session.marks.barMark1 = "none";
    const Lines expected = c.block.empty() ? Lines{} : Block("@FLOWERSTART", c.block, "@FLOWEREND");
    EXPECT_EQ(Blocks(), expected) << c.name;
  }
}

// The export reads the whole garden, so it keeps its last two lines for the
// new marks instead of reading it again; they must be the file's own, whether
// the garden is copied in runs, line by line, or not at all.
TEST_F(ExportTest, GardenMarksTakenInTheExportsPassAreTheFilesOwn) {
  std::string big = "first\r\nsecond\r\n";
  // Line lengths cycle from 20 to 169 characters, so the line ends fall at no regular spacing over
  // the 600 KiB.
  for (int i = 0; big.size() < std::size_t{600} * 1024; ++i)
    big += std::string(20 + i % 150, 'g') + "\r\n";
  const std::string kGardens[] = {
      "",
      "first\r\n",
      "first\r\nsecond\r\nthird\r\n",
      "first\r\nsecond\r\nthird",                // the last line has no line end
      "first\r\nsecond\rthird\r",                // CR alone ends a line
      "first\r\nsecond\r\nx\r\n\x1ahidden\r\n",  // Ctrl-Z ends the text
      "first\r\nsecond\r\n" + std::string(300, 'l') + "\r\n" + std::string(90, 'm'),
      "first\r\nsecond\r\n\r\n\r\n",  // empty last lines
      big,
      big + "tail",
      big + std::string(400, 'L') + "\r\nend\r\n",
  };
  for (const std::string& garden : kGardens) {
    // The marks "first" and "second" match the top of the longer gardens, so the rest is copied;
    // "gone" matches nowhere, so nothing is copied, yet the last two lines must still come out
    // right.
    for (const bool found : {true, false}) {
      world.WriteHost("garden.txt", garden);
      session.marks = {};
      session.marks.gardenMark1 = found ? "first" : "gone";
      session.marks.gardenMark2 = found ? "second" : "gone";
      Blocks();
      auto file = posix.OpenForReading(world.Host("garden.txt"));
      // The expected pair comes from a separate read of the file after the export, under the same
      // line limit, so the odd line ends above need no answers written out by hand.
      const LastTwoLines expected = ReadLastTwoLines(*file, kBoardLineLimit);
      EXPECT_EQ(session.marks.gardenMark1, expected.secondLast) << garden.size() << found;
      EXPECT_EQ(session.marks.gardenMark2, expected.last) << garden.size() << found;
    }
  }
}

TEST_F(ExportTest, DirtCases) {
  const struct {
    std::string name;
    std::optional<Lines> dirt;
    std::string mark1, mark3;
    bool block;
  } kCases[] = {
      {"differs only in line 2", Lines{"a", "CHANGED", "c"}, "a", "c", false},
      {"line 1 differs", Lines{"z", "b", "c"}, "a", "c", true},
      {"line 3 differs", Lines{"a", "b", "z", "d"}, "a", "c", true},
      {"empty marks, file with lines", Lines{"a", "b", "c"}, "", "", true},
      {"empty marks, lines 1 and 3 empty", Lines{"", "b", ""}, "", "", false},
      {"missing file", std::nullopt, "a", "c", false},
  };
  for (const auto& c : kCases) {
    // Clears the previous case's file, so that the missing-file case really runs without one.
    std::remove(world.Host("dirt.txt").c_str());
    if (c.dirt) world.WriteHost("dirt.txt", CrLf(*c.dirt));
    session.marks = {};
    session.marks.dirtMark1 = c.mark1;
    session.marks.dirtMark3 = c.mark3;
    session.marks.barMark1 = "none";
    const Lines expected = c.block ? Block("@DIRTSTART", *c.dirt, "@DIRTEND") : Lines{};
    EXPECT_EQ(Blocks(), expected) << c.name;
  }
}

TEST_F(ExportTest, NewsIsEverythingAfterTheFourHeaderLines) {
  session.marks.barMark1 = "none";
  session.marks.dirtMark1 = "none";
  world.WriteHost("lognow.txt", CrLf({"h1", "h2", "h3", "h4"}));
  // Four lines are just the header, so no block is written at all, not even an empty pair of
  // markers; the fifth line is the first that counts as news.
  EXPECT_EQ(Blocks(), Lines{});
  world.WriteHost("lognow.txt", CrLf({"h1", "h2", "h3", "h4", "news"}));
  EXPECT_EQ(Blocks(), Block("@LOGSTART", {"news"}, "@LOGEND"));
}

// The blocks come in order of player number. Mailbox 2 is the own one and is neither sent nor
// deleted, while the empty mailbox 3 is sent as an empty block and then deleted. The 300-character
// line is cut to 255, where a garden line is copied whole.
TEST_F(ExportTest, MailForEveryOtherPlayerIsCarriedThenDeleted) {
  session.marks.barMark1 = "none";
  session.marks.dirtMark1 = "none";
  world.WriteHost("MAIL0.DAT", CrLf({"`2to zero", std::string(300, 'm')}));
  world.WriteHost("mail2.dat", CrLf({"own mailbox"}));
  world.WriteHost("mail3.dat", "");
  world.WriteHost("mail5.dat", CrLf({"locked"}));
  // The read-only mailbox gets no block and stays on disk, and the export still succeeds, since
  // Blocks() expects no failure.
  testing::MakeReadOnly(world.Host("mail5.dat"));
  world.WriteHost("mail9.dat", "last\r\n");
  EXPECT_EQ(Blocks(),
            Concat(Concat(Block("@MAILBEGIN 0", {"`2to zero", std::string(255, 'm')}, "@MAILEND"),
                          Block("@MAILBEGIN 3", {}, "@MAILEND")),
                   Block("@MAILBEGIN 9", {"last"}, "@MAILEND")));
  EXPECT_FALSE(testing::PathExists(world.Host("MAIL0.DAT")));
  EXPECT_FALSE(testing::PathExists(world.Host("mail3.dat")));
  EXPECT_FALSE(testing::PathExists(world.Host("mail9.dat")));
  EXPECT_EQ(world.ReadHost("mail2.dat"), "own mailbox\r\n");
  EXPECT_EQ(world.ReadHost("mail5.dat"), "locked\r\n");
}

TEST_F(ExportTest, MarksAreTakenAndSavedAfterTheExport) {
  world.WriteHost("bar.txt", CrLf(BoardOf("b")));
  session.marks.barMark1 = "b1";
  session.marks.barMark2 = "b2";
  Blocks();
  EXPECT_EQ(session.marks.barMark1, "b17");
  // The saved file has eight lines, the bar's pair first; the other six are empty because those
  // marks had nothing to be taken from.
  EXPECT_EQ(world.ReadWork("tavikl.dat"), CrLf({"b17", "b18", "", "", "", "", "", ""}));
  EXPECT_EQ(Blocks(), Lines{}) << "the next export carries nothing new";
}

// Only a link can make GARDEN.TXT one of the files the export replaces or
// deletes; its marks are then those of what the link leads to afterwards.
TEST_F(ExportTest, GardenMarksAreThoseOfTheGardenAfterTheExport) {
  world.WriteHost("mail1.dat", CrLf({"m1", "m2"}));
  // The garden is read through the link as m1 and m2, but mail1.dat is then deleted as carried
  // mail and the link leads nowhere. Marks kept from the read would describe a garden that is
  // gone.
  std::filesystem::create_symlink(world.Host("mail1.dat"), world.Host("garden.txt"));
  Blocks();
  EXPECT_EQ(session.marks.gardenMark1, "") << "the mail the garden led to is deleted";
  EXPECT_EQ(session.marks.gardenMark2, "");

  // Both old names have to go first, because create_symlink fails on a path that exists, even when
  // that path is a dangling link.
  std::filesystem::remove(world.Host("garden.txt"));
  std::filesystem::remove(world.Work("tkdata.out"));
  world.WriteHost("shared.txt", CrLf({"s1", "s2"}));
  std::filesystem::create_symlink(world.Host("shared.txt"), world.Host("garden.txt"));
  std::filesystem::create_symlink(world.Host("shared.txt"), world.Work("tkdata.out"));
  Blocks();
  EXPECT_EQ(session.marks.gardenMark2, "@DATAEND") << "the garden now leads to the datafile";
  // Shows that the datafile was written to the file the link leads to. Had the link itself been
  // replaced, the garden would still hold s1 and s2.
  EXPECT_TRUE(world.ReadHost("garden.txt").ends_with("@DATAEND\r\n"));
}

TEST_F(ExportTest, CommandShowsProgressAndTheResult) {
  // The one key answers the wait after the closing line.
  console.AddKeys(" ");
  ExportCommand(session);
  EXPECT_EQ(console.Screen(),
            "\n\nExporting player 2's data...Done\n\nExport complete: TKDATA.OUT\n");
  const std::string text = world.ReadWork("tkdata.out");
  EXPECT_TRUE(text.starts_with(
      CrLf({"     Tavik Datafile", "     --------------", "(*-  Name: TKDATA.2",
            "(*-  Time: 01:07pm", "(*-  Date: 07/03/2026", "", "@DATABEGIN 2", "@STATS", "Hero"})));
}

TEST_F(ExportTest, AnExistingDatafileIsReplacedOnlyOnYes) {
  world.WriteWork("TKDATA.OUT", "unsent");
  // The question passes over "x" and takes "n" as the answer. Declining ends the command with no
  // key wait, so no third key is scripted.
  console.AddKeys("xn");
  ExportCommand(session);
  EXPECT_EQ(console.Screen(),
            "\n\nTKDATA.OUT already exists!\n\n"
            "If you have not sent his file, you risk losing any mail sent during that\n"
            "session.\n\nOverwrite?");
  EXPECT_EQ(world.ReadWork("TKDATA.OUT"), "unsent");
  console = testing::ScriptedConsole("y ");
  ExportCommand(session);
  EXPECT_TRUE(
      console.Screen().ends_with("Overwrite?\n\nExporting player 2's data...Done\n\n"
                                 "Export complete: TKDATA.OUT\n"));
  EXPECT_TRUE(world.ReadWork("TKDATA.OUT").starts_with("     Tavik Datafile"));
}

TEST_F(ExportTest, PlayerFileProblemsStopTheExportBeforeAnythingIsWritten) {
  world.WriteHost("mail1.dat", "kept\r\n");
  // One record where ten are required makes the file count as not converted, which is a different
  // message from the one for a file that cannot be opened.
  world.WriteHost("PLAYER.DAT", testing::RecordBytes(testing::MakeCharacter("One")));
  console.AddKeys(" ");
  ExportCommand(session);
  EXPECT_EQ(console.Screen(),
            "\n\nExporting player 2's data...Error\n\n"
            "Your PLAYER.DAT has not been converted for Tavik!\n");
  std::remove(world.Host("PLAYER.DAT").c_str());
  console = testing::ScriptedConsole(" ");
  ExportCommand(session);
  EXPECT_EQ(console.Screen(),
            "\n\nExporting player 2's data...Error\n\nError opening PLAYER.DAT!\n");
  EXPECT_FALSE(testing::PathExists(world.Work("tkdata.out")));
  EXPECT_EQ(world.ReadHost("mail1.dat"), "kept\r\n");
}

TEST_F(ExportTest, UnwritableDatafileKeepsEveryMailFileAndTakesNoMark) {
  world.WriteHost("mail1.dat", "precious\r\n");
  world.WriteHost("bar.txt", CrLf(BoardOf("b")));
  world.WriteWork("tkdata.out", "old");
  testing::MakeReadOnly(world.Work("tkdata.out"));
  console.AddKeys(" ");
  ExportCommand(session);
  EXPECT_EQ(console.Screen(),
            "\n\nExporting player 2's data...Error\n\nError writing TKDATA.OUT!\n");
  EXPECT_EQ(world.ReadHost("mail1.dat"), "precious\r\n");
  // The bar holds a full board, so marks taken by mistake would show up here as b17 and b18.
  EXPECT_EQ(session.marks, HighWaterMarks{});
  EXPECT_FALSE(testing::PathExists(world.Work("tavikl.dat")));
}

TEST_F(ExportTest, NoFailureAnywhereLosesAMailLine) {
  world.WriteHost("bar.txt", CrLf(BoardOf("b")));
  const auto run = [&](std::uint64_t n) {
    // A failure after the commit leaves the export for the next start to
    // finish, with a key wait of its own. Each run stands for a new day's
    // mail: what the last one sent but could not delete went out with it.
    if (testing::PathExists(world.Work("tavikj.dat"))) {
      console = testing::ScriptedConsole(" ");
      files.FailAt(0, FaultInjectingFileSystem::Mode::kOnce);
      ASSERT_TRUE(session.RecoverInterrupted());
      std::remove(world.Work("tavikj.dat").c_str());
    }
    world.WriteHost("mail1.dat", "one\r\n");
    world.WriteHost("mail7.dat", "seven\r\n");
    std::remove("tkdata.out");
    console = testing::ScriptedConsole(" ");
    session.marks = {};
    // Armed after the recovery above, which works through the same file system, so that the
    // failure falls in the command under test.
    files.FailAt(n, FaultInjectingFileSystem::Mode::kOnce);
    ExportCommand(session);
  };
  const auto check = [&](std::uint64_t n, bool) {
    const std::string out = world.ReadWork("tkdata.out");
    // A datafile that stops short of @DATAEND does not count as having carried anything, so its
    // mail must still be in the host directory.
    const bool whole = out.ends_with("@DATAEND\r\n");
    for (const auto& [mail, line] :
         {std::pair{"mail1.dat", "one"}, std::pair{"mail7.dat", "seven"}}) {
      const bool kept = world.ReadHost(mail) != "<missing>";
      const bool carried = whole && out.find(std::string(line) + "\r\n") != std::string::npos;
      EXPECT_TRUE(kept || carried) << mail << " lost at operation " << n;
    }
    EXPECT_EQ(console.KeysLeft(), 0u) << "every run ends in a key wait, " << n;
  };
  // Guards against a loop that passes because hardly any operation was made to fail.
  EXPECT_GT(ForEachFailurePoint(files, run, check), 5);
}

// An export that fails before its commit keeps the marks it found: the
// next export in the same run must carry what this one did not publish. (One
// that fails after it leaves its journal, for the next start to finish.)
TEST_F(ExportTest, AFailedExportLeavesTheMarksAsTheyWere) {
  world.WriteHost("bar.txt", CrLf(BoardOf("b")));
  HighWaterMarks found;
  found.barMark1 = "b1";
  found.barMark2 = "b2";
  ExportedDatafile exported;
  const auto run = [&](std::uint64_t n) {
    std::remove(world.Work("tkdata.out").c_str());
    // The check reads a journal on disk as a sign that this run got past its commit, so one left
    // by an earlier run must not remain.
    std::remove(world.Work("tavikj.dat").c_str());
    session.marks = found;
    session.workingRecord = Record(session.ownNumber);
    files.FailAt(n, FaultInjectingFileSystem::Mode::kOnce);
    exported = ExportDatafile(session);
  };
  const auto check = [&](std::uint64_t n, bool) {
    if (!exported.failure.Ok() && !testing::PathExists(world.Work("tavikj.dat"))) {
      EXPECT_EQ(session.marks, found) << "failed at operation " << n;
    }
  };
  EXPECT_GT(ForEachFailurePoint(files, run, check), 5);
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

// A timed exchange and an open menu on one working directory: what one of
// them sent, the other's next export does not send again.
TEST_F(ExportTest, AnotherTaviksExportMovesThisRunsMarksOn) {
  world.WriteHost("garden.txt", CrLf({"g1", "g2"}));
  // Takes g1 and g2 as the marks, so g3 and g4, written next, are new to both sessions.
  ASSERT_TRUE(RenewMarks(session).Ok()) << "this run starts";
  world.WriteHost("garden.txt", CrLf({"g1", "g2", "g3", "g4"}));

  testing::ScriptedConsole otherConsole;
  // The second session shares the file system, the clock, the host directory and the own number,
  // but has its own marks in memory, as a second running program would.
  ExchangeSession other(otherConsole, files, clock);
  other.hostDir = session.hostDir;
  other.ownNumber = session.ownNumber;
  ASSERT_TRUE(LoadMarks(other).Ok());
  ASSERT_EQ(RunExport(other, [] { return true; }).outcome, Outcome::kDone);
  // Without this the check further down would prove little: g3 must have gone out once before its
  // absence from the next export means anything.
  ASSERT_NE(world.ReadWork("tkdata.out").find("g3"), std::string::npos);

  // This session last took its marks at g1 and g2. It has to pick up the ones the other export
  // saved, or it would send g3 and g4 a second time. The question is answered with yes because the
  // other export's datafile is still there.
  ASSERT_EQ(RunExport(session, [] { return true; }).outcome, Outcome::kDone);
  EXPECT_EQ(world.ReadWork("tkdata.out").find("@FLOWERSTART"), std::string::npos)
      << "the garden's new lines went out with the other export";
  EXPECT_EQ(session.marks.gardenMark2, "g4");
}

}  // namespace
}  // namespace tavik
