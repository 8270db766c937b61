/*
 * Runs the menu's import command from typed name to closing lines, against a small world of real
 * files, and checks what it leaves behind. The fixture lays out that world and its session state.
 * A test then writes a datafile into the working directory, types its name on a scripted console,
 * and compares the screen, the files and the player records with what it expects. Player 2 is the
 * own player, and player 5 is the usual sender. The later tests turn to the ledger that keeps a
 * datafile from being applied twice, and the last one makes file operations fail one at a time. A
 * test that imports more than once builds on the files the earlier import left, unless it calls
 * SetUpWorld again.
 */
#include <filesystem>

#include "exchange/import_command.h"
#include "exchange/import_ledger.h"
#include "exchange/journal_recovery.h"
#include "exchange_fixture.h"

namespace tavik {
namespace {

using testing::BoardOf;
using testing::Concat;
using testing::CrLf;
using Lines = std::vector<std::string>;

// Held as std::string so that they can stand beside literals in the braced lists of lines, both in
// the datafiles written and in the mailbox expected afterwards.
const std::string kAttack(testing::kSampleAttack);
const std::string kKill(testing::kSampleKill);
const std::string kAward(testing::kSampleAward);
const std::string kDeath(testing::kSampleDeath);

// SetUpWorld is separate from the constructor because some tests need a fresh world several times
// within one test body. Import is the way in for tests that expect the command to return; a test
// that expects it to throw has to drive ImportCommand itself.
class ImportTest : public testing::ExchangeFixture {
 protected:
  ImportTest() { SetUpWorld(); }

  void SetUpWorld() {
    // These names are relative, so they are looked up in the process's current directory, and a
    // file that is not there is simply passed over. The journal, tavikj.dat, is not among them: a
    // test that leaves one must have it finished before it calls this again.
    for (const char* name : {"tkdata.5", "taviki.dat", "tavikl.dat"}) std::remove(name);
    // Slots and marks live in the session, not in the files. Without these two resets a second
    // call would rewrite the files but start with the peer data and marks of the import before.
    for (PeerSlot& slot : session.peerSlots) ResetSlot(slot);
    session.marks = {};
    // The 100 is the own record's number at offset 158, the start of the sums below: 250 after an
    // award, 225 after an award and a death.
    WritePlayerFile(testing::MakeCharacter("Hero", 100));
    world.WriteHost("BAR.TXT", CrLf(BoardOf("b")));
    world.WriteHost("darkbar.txt", CrLf(BoardOf("d")));
    // The old news ends in a Ctrl-Z on purpose. The appended line has to take its place, since
    // text written after it would lie beyond the end of the file for a reader that stops there;
    // the expected news therefore has no Ctrl-Z.
    world.WriteHost("lognow.txt", CrLf({"h1", "h2", "h3", "h4", "old news"}) + "\x1a");
    world.WriteHost("garden.txt", CrLf({"tulip"}));
    world.WriteHost("dirt.txt", CrLf({"x", "y", "z"}));
    world.WriteHost("mail2.dat", CrLf({"earlier mail"}));
  }

  // Types the name and Enter, then `keys`; the default space answers the key wait that follows a
  // result. An empty name gets no such wait, so those calls pass empty keys. The console is
  // replaced each time, so the returned screen holds this import alone, and the check for leftover
  // keys fails if the command stopped before a wait it should have reached.
  std::string Import(std::string_view name, const std::string& keys = " ") {
    console = testing::ScriptedConsole(std::string(name) + "\r" + keys);
    ImportCommand(session);
    EXPECT_EQ(console.KeysLeft(), 0u);
    return console.Screen();
  }
};

// One datafile with something for every target, so each kind of change shows: mail, news and
// garden lines are appended, the bar drops its two oldest lines for the two new ones, and the dirt
// is replaced whole. The sender's record is filled from the @STATS lines, while the own record
// changes only through the battle reports in the mail.
TEST_F(ImportTest, AppliesEverySectionAndWritesTheSendersRecord) {
  world.WriteWork("tkdata.5", CrLf(testing::SampleDatafile()));
  EXPECT_EQ(Import("tkdata.5"),
            "\n\nPlayer Datafiles\n----------------\ntkdata.5\n\nEnter filename: tkdata.5\n\n"
            "Reading datafile...Done\nImporting player 5's info...Done\n"
            "Deleting datafile...Done\n\nImport complete: TKDATA.5\n");
  EXPECT_FALSE(testing::PathExists(world.Work("tkdata.5")));
  EXPECT_EQ(world.ReadHost("mail2.dat"),
            CrLf({"earlier mail", kAttack, kKill, kAward, "`2Regards"}));
  // Two lines come in and the first two go out, so the board keeps its length. Skipping begin() +
  // 2 states just that.
  const Lines board = BoardOf("b");
  EXPECT_EQ(world.ReadHost("BAR.TXT"),
            CrLf(Concat(Lines(board.begin() + 2, board.end()), {"bar1", "bar2"})));
  EXPECT_EQ(world.ReadHost("lognow.txt"), CrLf({"h1", "h2", "h3", "h4", "old news", "news line"}));
  EXPECT_EQ(world.ReadHost("garden.txt"), CrLf({"tulip", "rose"}));
  EXPECT_EQ(world.ReadHost("dirt.txt"), CrLf({"dirt1", "dirt2", "dirt3"}));
  EXPECT_EQ(session.marks.barMark2, "bar2") << "the marks include the merged lines";

  const PlayerRecord sender = Record(5);
  EXPECT_EQ(sender.GetText(0, 20), "Visitor");
  EXPECT_EQ(sender.GetText(21, 50), "A KNIGHT ERRANT");
  EXPECT_EQ(sender.GetNumber(221, FieldType::kInt16), 21);
  EXPECT_EQ(sender.GetNumber(129, FieldType::kUint16), 0);
  const PlayerRecord own = Record(2);
  // 100 at the start plus the 150 that the mail's battle reports bring.
  EXPECT_EQ(own.GetNumber(158, FieldType::kInt32), 250);
  EXPECT_EQ(own.GetNumber(227, FieldType::kInt16), 4);
}

// A command that enters the world first sweeps the temporary files a cut-off
// run left in both directories, and only files: anything else under such a
// name is not Tavik's to delete.
TEST_F(ImportTest, EnteringTheWorldSweepsOnlyLeftoverFiles) {
  world.WriteWork(".tavik-a1B2c3", "half a replacement");
  world.WriteHost(".tavik-d4E5f6", "half a board");
  testing::MakeDirectory(world.Work(".tavik-g7H8i9"));
  // The link points at nothing, so a check that followed it would find no file and could not tell
  // a kept link from a deleted one. The assertion below uses is_symlink, which looks at the link
  // itself.
  std::filesystem::create_symlink("nowhere", world.Host(".tavik-j0K1l2"));
  world.WriteWork("tkdata.5", CrLf(testing::SampleDatafile()));
  ASSERT_TRUE(Import("tkdata.5").ends_with("Import complete: TKDATA.5\n"));
  EXPECT_FALSE(testing::PathExists(world.Work(".tavik-a1B2c3")));
  EXPECT_FALSE(testing::PathExists(world.Host(".tavik-d4E5f6")));
  EXPECT_TRUE(std::filesystem::is_directory(world.Work(".tavik-g7H8i9")));
  EXPECT_TRUE(std::filesystem::is_symlink(world.Host(".tavik-j0K1l2")));
}

// The reports count in the order the mail holds them. The record starts at 100, the award brings
// it to 250, and the death then takes 25, a tenth of what had been reached, which leaves 225.
TEST_F(ImportTest, DeathPenaltyComesAfterTheAward) {
  world.WriteWork("TKDATA.5", CrLf({"@DATABEGIN 5", "@MAILBEGIN 2", kAttack, kKill, kAward, kAttack,
                                    kDeath, "@MAILEND", "@DATAEND"}));
  Import("TKDATA.5");
  EXPECT_EQ(Record(2).GetNumber(158, FieldType::kInt32), 225);  // (100 + 150) - 25
  EXPECT_EQ(Record(2).GetNumber(109, FieldType::kInt32), 0);
}

// Each case pairs a datafile with the line that must name its refusal; an empty reason marks one
// that is accepted. 65538 is 65536 + 2, so a number cut to 16 bits would turn into the own number
// 2 and give the wrong reason. 40000 and 32768 both lie above 32767, the largest signed 16-bit
// value. Where a file has two faults, the one met first in reading order is the one reported.
TEST_F(ImportTest, EveryRefusalLeavesEveryFileAsItWas) {
  const Lines stats = testing::SampleStats("Visitor");
  const struct {
    std::string name;
    Lines datafile;
    std::string reason;
  } kCases[] = {
      {"no @DATABEGIN", {"hello"}, "The datafile has no @DATABEGIN line."},
      {"sender -1", {"@DATABEGIN -1", "@DATAEND"}, "The datafile has no @DATABEGIN line."},
      {"sender 10", {"@DATABEGIN 10", "@DATAEND"}, "The sender's player number is not 0 to 9."},
      {"sender x reads as 0 and is accepted", {"@DATABEGIN x", "@DATAEND"}, ""},
      {"sender 65538",
       {"@DATABEGIN 65538", "@DATAEND"},
       "The sender's player number is not 0 to 9."},
      {"own datafile", {"@DATABEGIN 2", "@DATAEND"}, "This is your own datafile."},
      {"ends in stats",
       {"@DATABEGIN 5", "@STATS", "a"},
       "The datafile ends inside its @STATS section."},
      {"stats out of range",
       Concat(Concat({"@DATABEGIN 5"}, Lines(stats.begin(), stats.end() - 5)),
              {"40000 0", "0 0", "0 0", "0 0", "0"}),
       "The number on @STATS line 11 is out of range."},
      {"out of range inside a @STATS section the file ends inside",
       Concat(Concat({"@DATABEGIN 5"}, Lines(stats.begin(), stats.end() - 5)), {"40000 0"}),
       "The number on @STATS line 11 is out of range."},
      {"out of range comes before a later cut",
       Concat(Concat({"@DATABEGIN 5"}, Lines(stats.begin(), stats.end() - 1)), {"32768"}),
       "The number on @STATS line 15 is out of range."},
      {"ends in own mail",
       {"@DATABEGIN 5", "@MAILBEGIN 2", "hi"},
       "The datafile ends before @MAILEND."},
      {"ends in bar", {"@DATABEGIN 5", "@BARSTART", "x"}, "The datafile ends before @BAREND."},
      {"ends in news", {"@DATABEGIN 5", "@LOGSTART"}, "The datafile ends before @LOGEND."},
      {"ends in dark bar", {"@DATABEGIN 5", "@DARKSTART"}, "The datafile ends before @DARKEND."},
      {"ends in garden", {"@DATABEGIN 5", "@FLOWERSTART"}, "The datafile ends before @FLOWEREND."},
      {"ends in dirt", {"@DATABEGIN 5", "@DIRTSTART"}, "The datafile ends before @DIRTEND."},
      {"no @DATAEND",
       {"@DATABEGIN 5", "@MAILBEGIN 3", "x", "@MAILEND"},
       "The datafile ends before @DATAEND."},
  };
  for (const auto& c : kCases) {
    world.WriteWork("tkdata.bad", CrLf(c.datafile));
    // Taken after the datafile is written and anew for each case, so the comparison also proves
    // that the refused datafile is kept, and the changes made by the accepted case do not disturb
    // the cases after it.
    const auto before = testing::Snapshot(world.Work(""));
    const std::string screen = Import("tkdata.bad");
    // An accepted datafile is applied and deleted, so neither the refusal text nor the unchanged
    // snapshot holds for it.
    if (c.reason.empty()) {
      EXPECT_TRUE(screen.ends_with("Import complete: TKDATA.BAD\n")) << c.name;
      continue;
    }
    EXPECT_TRUE(screen.ends_with("Reading datafile...Done\n\nThis file cannot be processed.\n" +
                                 c.reason + "\n"))
        << c.name << "\n"
        << screen;
    EXPECT_EQ(testing::Snapshot(world.Work("")), before) << c.name;
  }
}

// A PLAYER.DAT of one record instead of ten is taken as not converted. The datafile itself reads
// well, so the reading line ends in Done and the error falls on the importing line. Peer slot 5
// must still hold its reset text, as the session would otherwise carry stats from an import that
// never happened.
TEST_F(ImportTest, UnconvertedPlayerFileAppliesNothing) {
  world.WriteHost("PLAYER.DAT", testing::RecordBytes(testing::MakeCharacter("Hero")));
  world.WriteWork("tkdata.5", CrLf(testing::SampleDatafile()));
  const auto before = testing::Snapshot(world.Work(""));
  EXPECT_TRUE(Import("tkdata.5")
                  .ends_with("Reading datafile...Done\nImporting player 5's info...Error\n\n"
                             "Your PLAYER.DAT has not been converted for Tavik!\n"));
  EXPECT_EQ(testing::Snapshot(world.Work("")), before);
  EXPECT_EQ(session.peerSlots[5].fields[0].text, "X") << "no slot filled";
  // The datafile need not be written again, since the failed import kept it. With PLAYER.DAT gone
  // altogether the message is another one: it cannot be opened, rather than not converted.
  std::remove(world.Host("PLAYER.DAT").c_str());
  EXPECT_TRUE(Import("tkdata.5")
                  .ends_with("Importing player 5's info...Error\n\nError opening PLAYER.DAT!\n"));
}

// The sample datafile appends to the news, so a read-only news file stops it. Checking and
// applying share one pass, which is why the error ends the reading line. The sender's record, the
// own record, the marks and the ledger must all be as before, or the next try with the kept
// datafile would count something twice.
TEST_F(ImportTest, FailedWriteStopsTheImportAndKeepsTheDatafile) {
  testing::MakeReadOnly(world.Host("lognow.txt"));
  world.WriteWork("tkdata.5", CrLf(testing::SampleDatafile()));
  EXPECT_TRUE(
      Import("tkdata.5").ends_with("Reading datafile...Error\n\nError writing LOGNOW.TXT!\n"));
  EXPECT_TRUE(testing::PathExists(world.Work("tkdata.5")));
  EXPECT_EQ(Record(5).GetText(0, 20), "Other5") << "no sender record";
  EXPECT_EQ(Record(2).GetNumber(158, FieldType::kInt32), 100) << "no battle outcome";
  EXPECT_FALSE(testing::PathExists(world.Work("tavikl.dat"))) << "no marks";
  EXPECT_FALSE(testing::PathExists(world.Work("taviki.dat"))) << "no ledger line";
}

// A directory under a game file's name, in any spelling, is that file: the
// import fails naming it and changes nothing, rather than appending to a
// new file beside it that the game would not read.
TEST_F(ImportTest, ADirectoryUnderAGameFilesNameIsNamedNotWrittenBeside) {
  for (const std::string spelling : {"GARDEN.TXT", "Garden.Txt"}) {
    // Puts garden.txt back for each spelling, so that the removal below has a file to take away
    // and the directory is the only thing under that name.
    SetUpWorld();
    std::remove(world.Host("garden.txt").c_str());
    std::filesystem::create_directory(world.Host(spelling));
    world.WriteWork("tkdata.5", CrLf(testing::SampleDatafile()));
    const auto before = testing::Snapshot(world.Host(""));
    EXPECT_TRUE(Import("tkdata.5").ends_with("Error writing GARDEN.TXT!\n")) << spelling;
    EXPECT_EQ(testing::Snapshot(world.Host("")), before) << spelling;
    EXPECT_TRUE(testing::PathExists(world.Work("tkdata.5")));
    // Removes the empty directory again; otherwise the next round's garden.txt would be written
    // beside it and two entries would answer to the same name.
    std::filesystem::remove(world.Host(spelling));
  }
}

// A signal ends the session at the next console write, but never between
// the import's steps: one that came during the check ends it before anything
// is applied, one that came while applying waits until the datafile is
// recorded and deleted.
TEST_F(ImportTest, ASignalNeverLeavesADatafileHalfImported) {
  world.WriteWork("tkdata.5", CrLf(testing::SampleDatafile()));
  const auto before = testing::Snapshot(world.Work(""));
  // Import() would put its own console in place of the one the signal is set on, and its check for
  // leftover keys would fail, because the session ends before the space is read.
  console = testing::ScriptedConsole("tkdata.5\r ");
  console.SignalAfterWriting("Reading datafile...");
  EXPECT_THROW(ImportCommand(session), SessionEnded);
  EXPECT_TRUE(console.Screen().ends_with("Reading datafile..."));
  EXPECT_EQ(testing::Snapshot(world.Work("")), before) << "nothing applied";

  // The datafile is still there from the first half. The first "Done" ends the reading line, so
  // the signal arrives with the application under way; the lines up to the deletion still appear,
  // but the closing "Import complete" does not.
  console = testing::ScriptedConsole("tkdata.5\r ");
  console.SignalAfterWriting("Done");
  EXPECT_THROW(ImportCommand(session), SessionEnded);
  EXPECT_TRUE(console.Screen().ends_with(
      "Reading datafile...Done\nImporting player 5's info...Done\nDeleting datafile...Done\n"));
  EXPECT_FALSE(testing::PathExists(world.Work("tkdata.5")));
  EXPECT_EQ(Record(5).GetText(0, 20), "Visitor");
  EXPECT_NE(world.ReadWork("taviki.dat"), "<missing>");
}

// Listed are names that are tkdata alone or tkdata with an extension, in any case; tkdatax, other
// names and directories are left out. The order is by byte value, so the upper-case name comes
// before the lower-case ones.
TEST_F(ImportTest, ListsDatafilesOfAnyCaseSorted) {
  world.WriteWork("TKDATA.OUT", "");
  world.WriteWork("tkdata.3", "");
  world.WriteWork("tkdata", "");
  world.WriteWork("tkdatax", "");
  world.WriteWork("notes.txt", "");
  testing::MakeDirectory(world.Work("tkdata.dir"));
  const std::string screen = Import("", "");
  EXPECT_EQ(screen,
            "\n\nPlayer Datafiles\n----------------\nTKDATA.OUT\ntkdata\ntkdata.3\n\n"
            "Enter filename: \n");
}

// A missing file is named as it was typed, in lower case here, and still gets a key wait; an empty
// entry returns from the prompt at once.
TEST_F(ImportTest, MissingFileAndEmptyEntry) {
  EXPECT_EQ(Import("nothere"),
            "\n\nPlayer Datafiles\n----------------\nNone found\n\nEnter filename: nothere\n\n"
            "File does not exist: nothere\n");
  EXPECT_TRUE(Import("", "").ends_with("Enter filename: \n"));
}

TEST_F(ImportTest, TypedNameFallsBackToAnyCase) {
  world.WriteWork("TKDATA.5", CrLf({"@DATABEGIN 5", "@DATAEND"}));
  EXPECT_TRUE(Import("tkdata.5").ends_with("Import complete: TKDATA.5\n"));
  EXPECT_FALSE(testing::PathExists(world.Work("TKDATA.5")));
}

TEST_F(ImportTest, LedgerRefusesTheSameDatafileTwice) {
  const std::string datafile = CrLf(testing::SampleDatafile());
  world.WriteWork("tkdata.5", datafile);
  Import("tkdata.5");
  const auto after = testing::Snapshot(world.Work(""));
  const std::string ledger = world.ReadWork("taviki.dat");
  EXPECT_TRUE(ledger.starts_with("5 ")) << ledger;
  EXPECT_TRUE(ledger.ends_with(" 01:07pm 07/03/2026 07/03/2026\r\n")) << ledger;
  // "5 " is 2 characters, the SHA-256 in hex 64, the time and the two dates with a space before
  // each 1 + 7 + 1 + 10 + 1 + 10 = 30, and the line end 2: 98 in all.
  EXPECT_EQ(ledger.size(), 2 + 64 + 30 + 2);

  world.WriteWork("tkdata.5", datafile);
  EXPECT_TRUE(
      Import("tkdata.5")
          .ends_with("This file cannot be processed.\nThis datafile was imported before.\n"));
  // The refused datafile is kept, so it is the one difference from the state after the first
  // import.
  auto expected = after;
  expected[world.Work("tkdata.5")] = datafile;
  EXPECT_EQ(testing::Snapshot(world.Work("")), expected);
}

// The sample datafile with another line in place of one of its own.
std::string SampleWith(std::string_view line, std::string_view instead) {
  // If no line equals `line`, the sample comes back unchanged; the caller's import is then refused
  // as a repeat and its test fails, so a misspelt line does not go unnoticed.
  Lines lines = testing::SampleDatafile();
  std::replace(lines.begin(), lines.end(), std::string(line), std::string(instead));
  return CrLf(lines);
}

TEST_F(ImportTest, CopiesThatTheReaderTakesAlikeAreImportedOnce) {
  const std::string datafile = CrLf(testing::SampleDatafile());
  world.WriteWork("tkdata.5", datafile);
  ASSERT_TRUE(Import("tkdata.5").ends_with("Import complete: TKDATA.5\n"));
  std::string crOnly = datafile;
  std::erase(crOnly, '\n');
  const std::string kSame[] = {
      datafile + "\x1a",                           // a DOS copy's Ctrl-Z
      datafile + std::string(100, '\x1a'),         // a transfer's padding
      datafile + '\x1a' + "anything\r\n",          // whatever follows the Ctrl-Z
      datafile + "after the end\r\n@DATAEND\r\n",  // text after @DATAEND
      datafile + "\r\n",                           // a trailing blank line
      datafile.substr(0, datafile.size() - 2),     // no line end after @DATAEND
      crOnly,                                      // CR alone ends the lines
  };
  // A refused copy stays in place, and the next round writes over it.
  for (std::size_t i = 0; i < std::size(kSame); ++i) {
    world.WriteWork("tkdata.5", kSame[i]);
    EXPECT_TRUE(
        Import("tkdata.5")
            .ends_with("This file cannot be processed.\nThis datafile was imported before.\n"))
        << "copy " << i;
  }
  // What the reader takes differs: another minute in the header, another line.
  for (const std::string& other : {SampleWith("(*-  Time: 01:07pm", "(*-  Time: 01:08pm"),
                                   SampleWith("news line", "other news")}) {
    world.WriteWork("tkdata.5", other);
    EXPECT_TRUE(Import("tkdata.5").ends_with("Import complete: TKDATA.5\n"));
  }
}

// As many lines as the ledger used to keep at most, and a hundred more.
constexpr std::size_t kLedgerLines = std::size_t{9} * 1296;

TEST_F(ImportTest, LedgerUnderAnUpperCaseNameKeepsEveryLine) {
  Lines old;
  // Only ten different digests occur among these 11,764 lines. The lookup set therefore holds ten
  // entries, while the rewrite has to come from the list of lines to give all of them back,
  // repeats included. None has an import date, so none can be dropped for age.
  for (std::size_t i = 0; i < kLedgerLines + 100; ++i) {
    old.push_back("1 " + std::string(63, 'a') + std::to_string(i % 10));
  }
  world.WriteWork("TAVIKI.DAT", CrLf(old));
  world.WriteWork("tkdata.5", CrLf({"@DATABEGIN 5", "@DATAEND"}));
  Import("tkdata.5");
  // The ledger is rewritten under the name it was found by. A second one in lower case would split
  // the record of what was imported.
  EXPECT_FALSE(testing::PathExists(world.Work("taviki.dat")));
  const std::string ledger = world.ReadWork("TAVIKI.DAT");
  EXPECT_EQ(static_cast<std::size_t>(std::count(ledger.begin(), ledger.end(), '\n')),
            old.size() + 1);
  EXPECT_TRUE(ledger.starts_with(CrLf(old)));
  EXPECT_TRUE(ledger.substr(CrLf(old).size()).starts_with("5 "));
}

TEST_F(ImportTest, LedgerLinesBeyondTheKeptOnesStillRefuseTheirDatafile) {
  // The SHA-256 of this datafile's bytes, worked out apart from Tavik.
  const std::string datafile = CrLf({"@DATABEGIN 5", "@DATAEND"});
  const std::string digest = "b2c526052104b9689aacaa75b2af148912744bfb81cf65fa659e6f850b896815";
  Lines lines{"5 " + digest + " 09:15am 01/02/2026"};
  // The line that matters stands first, with 11,763 others after it, so a ledger that held only
  // its last 11,664 lines would miss it and let the datafile in again.
  for (std::size_t i = 0; i < kLedgerLines + 99; ++i) lines.push_back("1 " + std::string(64, 'c'));
  const std::string ledger = CrLf(lines);
  world.WriteWork("taviki.dat", ledger);
  world.WriteWork("tkdata.5", datafile);
  EXPECT_TRUE(
      Import("tkdata.5")
          .ends_with("This file cannot be processed.\nThis datafile was imported before.\n"));
  EXPECT_EQ(world.ReadWork("taviki.dat"), ledger) << "a refusal leaves the ledger whole";
  EXPECT_EQ(world.ReadWork("tkdata.5"), datafile);
}

TEST_F(ImportTest, OlderLedgerLinesRefuseTheBytesTheyWereWrittenFor) {
  // An older version's line: the SHA-256 of the file's bytes, Ctrl-Z tail
  // and all, worked out apart from Tavik.
  const std::string datafile = CrLf({"@DATABEGIN 5", "@DATAEND"}) + "\x1a\x1a\x1a";
  // The three Ctrl-Z characters are part of this digest but not of the content digest, so only the
  // lookup by the file's bytes can find the line.
  const std::string ledger =
      CrLf({"5 b3b0cd29b3c4a7df3a719ec9efc91d8aefa2629abca7bfeb14c74abfbc329fa0 09:15am "
            "01/02/2026"});
  world.WriteWork("taviki.dat", ledger);
  world.WriteWork("tkdata.5", datafile);
  EXPECT_TRUE(
      Import("tkdata.5")
          .ends_with("This file cannot be processed.\nThis datafile was imported before.\n"));
  EXPECT_EQ(world.ReadWork("taviki.dat"), ledger);
}

// The import date is word 5 and the header date word 4. With today at 07/03/2026, 07/02/2025 moved
// on a year is 07/02/2026 and lies before today, while 07/03/2025 lands on today itself and does
// not count as past. A header date that cannot be parsed leaves the import date to decide; an
// import date that cannot be parsed, such as month 13 or one without leading zeros, always keeps
// the line.
TEST(ImportLedger, LineOutlivedOnlyWhenImportAndHeaderLieAYearBack) {
  const LocalTime today{2026, 7, 3, 13, 7};
  const std::string digest(64, 'd');
  const struct {
    std::string words;  // after the sender and the digest
    bool outlived;
  } kCases[] = {
      {"01:07pm 07/02/2025 07/02/2025", true},
      {"01:07pm 07/03/2025 07/03/2025", false},  // a year to the day
      {"01:07pm 07/02/2025 07/03/2025", false},
      {"01:07pm 01/01/1980 07/02/2025", true},   // the sender's clock was wrong
      {"01:07pm 08/01/2025 07/02/2025", false},  // or the own clock, at the import
      {"- - 07/02/2025", true},                  // the header had no date
      {"01:07pm nodate 12/31/2024", true},
      {"01:07pm 07/02/2025 13/01/2025", false},  // no import date to go by
      {"01:07pm 07/02/2025 7/2/2025", false},
      {"01:07pm 07/02/2025", false},  // an older version's line
      {"07/02/2025", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LedgerLineOutlived("5 " + digest + " " + c.words, today), c.outlived) << c.words;
  }
}

TEST_F(ImportTest, LedgerRewriteLeavesOutOnlyOutlivedLines) {
  // Three reasons to stay: no import date, an import exactly a year ago, and neither date at all.
  const Lines kept{"1 " + std::string(64, 'a') + " 01:07pm 07/02/2025",
                   "2 " + std::string(64, 'b') + " 01:07pm 07/02/2025 07/03/2025",
                   "3 " + std::string(64, 'c')};
  const std::string outlived = "4 " + std::string(64, 'e') + " 01:07pm 07/02/2025 07/02/2025";
  // The outlived line stands between kept ones, so the result also shows that the rewrite keeps
  // the order of the rest.
  world.WriteWork("taviki.dat", CrLf({kept[0], outlived, kept[1], kept[2]}));
  world.WriteWork("tkdata.5", CrLf({"@DATABEGIN 5", "@DATAEND"}));
  Import("tkdata.5");
  // The SHA-256 of the datafile's lines, worked out apart from Tavik.
  EXPECT_EQ(world.ReadWork("taviki.dat"),
            CrLf(Concat(kept, {"5 b2c526052104b9689aacaa75b2af148912744bfb81cf65fa659e6f850b896815"
                               " - - 07/03/2026"})));
}

// A ledger that takes no line would let the same datafile in again: the
// import is not applied at all, and the datafile stays for the next try.
TEST_F(ImportTest, UnwritableLedgerStopsTheImportWithNothingChanged) {
  // An empty ledger reads without failure, so the import gets as far as staging its new line and
  // fails only there. The datafile carries a news line so that there is an appended change that
  // must not remain.
  world.WriteWork("taviki.dat", "");
  testing::MakeReadOnly(world.Work("taviki.dat"));
  world.WriteHost("lognow.txt", CrLf({"1", "2", "3", "4"}));
  world.WriteWork("tkdata.5", CrLf({"@DATABEGIN 5", "@LOGSTART", "news", "@LOGEND", "@DATAEND"}));
  EXPECT_TRUE(
      Import("tkdata.5").ends_with("Reading datafile...Error\n\nError writing TAVIKI.DAT!\n"));
  EXPECT_TRUE(testing::PathExists(world.Work("tkdata.5")));
  EXPECT_EQ(world.ReadHost("lognow.txt"), CrLf({"1", "2", "3", "4"}));
  EXPECT_FALSE(testing::PathExists(world.Work("tavikj.dat")));
}

// A ledger that is there but cannot be read is never taken for an empty
// one: the datafile it names would go in again, and the rewrite would lose
// its lines. The import fails and changes nothing.
TEST_F(ImportTest, ALedgerThatCannotBeReadStopsTheImport) {
  const std::string datafile = CrLf(testing::SampleDatafile());
  world.WriteWork("tkdata.5", datafile);
  // Gives the ledger its line for this very datafile. If a failed reading passed for an empty
  // ledger, the same datafile would be applied again below.
  Import("tkdata.5");
  const std::string ledger = world.ReadWork("taviki.dat");
  for (const char* what : {"open", "read"}) {
    SCOPED_TRACE(what);
    world.WriteWork("tkdata.5", datafile);
    const auto before = testing::Snapshot(world.Work(""));
    const auto hostBefore = testing::Snapshot(world.hostDir());
    files.FailEvery(what, "taviki.dat");
    EXPECT_TRUE(
        Import("tkdata.5").ends_with("Reading datafile...Error\n\nError reading TAVIKI.DAT!\n"));
    files.FailEvery("", "");
    EXPECT_EQ(testing::Snapshot(world.Work("")), before);
    EXPECT_EQ(testing::Snapshot(world.hostDir()), hostBefore);
  }
  EXPECT_EQ(world.ReadWork("taviki.dat"), ledger);
}

TEST_F(ImportTest, NoFailureAppliesADatafileTwiceOrLosesIt) {
  // Declared outside the lambdas because `run` fills them and `check` reads them for the same
  // failure number.
  HighWaterMarks marksBefore;
  std::string screen;
  const auto run = [&](std::uint64_t n) {
    SetUpWorld();
    world.WriteWork("tkdata.5", CrLf(testing::SampleDatafile()));
    marksBefore = session.marks;
    // Set last, right before the import, so that the failure meets the import and not the laying
    // out of the world.
    files.FailAt(n, FaultInjectingFileSystem::Mode::kOnce);
    screen = Import("tkdata.5");
  };
  const auto check = [&](std::uint64_t n, bool) {
    const bool kept = testing::PathExists(world.Work("tkdata.5"));
    const bool completed = screen.ends_with("Import complete: TKDATA.5\n");
    const bool ledgered = world.ReadWork("taviki.dat") != "<missing>";
    // A datafile that did not complete is still there, with a message
    // saying why, or its journal is, for the next start to finish; one in
    // the ledger was applied whole.
    const bool journalled = testing::PathExists(world.Work("tavikj.dat"));
    EXPECT_TRUE(completed || kept || journalled) << n;
    EXPECT_TRUE(completed || screen.find("Error") != std::string::npos ||
                screen.find("File does not exist") != std::string::npos ||
                screen.find("cannot be processed") != std::string::npos)
        << n << screen;
    if (ledgered) {
      // One "rose" proves both halves: the datafile was applied, and it was applied once.
      EXPECT_EQ(world.ReadHost("garden.txt"), CrLf({"tulip", "rose"})) << n;
    }
    // Stopped while applying, before anything was known to be on disk: the
    // marks still describe the files as they were.
    if (screen.find("Reading datafile...Error") != std::string::npos &&
        screen.find("PLAYER.DAT") == std::string::npos && !journalled) {
      EXPECT_EQ(session.marks, marksBefore) << n << screen;
    }
    // A journal left behind is finished by the next start, once and whole.
    if (journalled) {
      // The import has used up its scripted keys, so the recovery needs one of its own.
      console.AddKeys("k");
      EXPECT_TRUE(RecoverInterrupted(session)) << n;
      EXPECT_FALSE(testing::PathExists(world.Work("tavikj.dat"))) << n;
      EXPECT_FALSE(testing::PathExists(world.Work("tkdata.5"))) << n;
      EXPECT_EQ(world.ReadHost("garden.txt"), CrLf({"tulip", "rose"})) << n;
    }
  };
  // The lower bound keeps the test from passing on a run that met hardly any failure points.
  EXPECT_GT(ForEachFailurePoint(files, run, check), 10);
}

}  // namespace
}  // namespace tavik
