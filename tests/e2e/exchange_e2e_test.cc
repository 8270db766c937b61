// Convert, export and import through the real program, checked byte for
// byte in the files they leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "hostdata/peer_slots.h"
#include "run_tavik.h"
#include "world.h"

namespace tavik::e2e {
namespace {

using testing::BoardOf;
using testing::Concat;
using testing::CrLf;
using testing::Drop;
using testing::MakeCharacter;
using testing::RecordAt;
using testing::RecordBytes;
using Lines = std::vector<std::string>;

// Cuts at CR LF only, so a lone LF stays inside its line. An empty line in the middle is kept, but
// a final CR LF adds no empty line after it: "a\r\n\r\nb\r\n" gives "a", "", "b". A last piece
// without an ending is kept as it is, and empty text gives no lines.
Lines SplitLines(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A participant's copy of the game: settings, boards, news, garden, dirt.
void SetUpParticipant(const testing::World& world, int number, std::string_view name) {
  world.WriteWork("tavik.dat", CrLf({std::to_string(number), world.hostDir()}));
  // A single record, as a game has before conversion; the convert command is what turns it into
  // ten. The 500 is the experience that the exchange tests later read back.
  world.WriteHost("PLAYER.DAT", RecordBytes(MakeCharacter(name, 500)));
  // The day number 31 comes back in the records: conversion puts it into the placeholder slots,
  // and the import test reads it at offset 129.
  world.WriteHost("TIME.DAT", "31\r\n");
  world.WriteHost("BAR.TXT", CrLf(BoardOf(std::string(name) + " bar ")));
  world.WriteHost("DARKBAR.TXT", CrLf(BoardOf(std::string(name) + " dark ")));
  world.WriteHost("LOGNOW.TXT", CrLf({"`%News", "----", "", "Today:"}));
  world.WriteHost("GARDEN.TXT", CrLf({"a rose", "a lily"}));
  world.WriteHost("DIRT.TXT", CrLf({"dirt one", "dirt two", "dirt three"}));
}

TEST(ExchangeEndToEnd, ConvertBuildsTheTenRecordsByteForByte) {
  testing::World world;
  SetUpParticipant(world, 4, "Aldric");
  const PlayerRecord hero = MakeCharacter("Aldric", 500);
  const ProgramRun run = RunTavik(world.Work(""), "cy q");
  EXPECT_EQ(run.exitCode, 0);
  const std::string bytes = world.ReadHost("PLAYER.DAT");
  // Asserted rather than expected, so that the loop below only runs on ten whole records.
  ASSERT_EQ(bytes.size(), 10 * kRecordSize);
  PeerSlot placeholder;
  ResetSlot(placeholder);
  for (int k = 0; k < 10; ++k) {
    // Player 4's own record must stay exactly as it was. Records 0 to 3 start out blank and
    // records 5 to 9 start as copies of the hero; the placeholder slot is then laid over both
    // kinds. Bytes outside the slot therefore differ between record 3 and record 5, and the
    // comparison covers them too.
    PlayerRecord expected = k < 4 ? PlayerRecord{} : hero;
    if (k != 4) CopySlotToRecord(placeholder, 31, expected);
    EXPECT_EQ(RecordAt(bytes, k), expected) << k;
  }
  EXPECT_NE(ReadScreen(run.output)
                .transcript.find("Reading your character...Done\nCreating new PLAYER.DAT...Done\n\n"
                                 "Your KEZA game is now setup for a Tavik game.\n"),
            std::string::npos);
}

TEST(ExchangeEndToEnd, ExportWritesTheWholeDatafile) {
  testing::World world;
  SetUpParticipant(world, 1, "Brenna");
  ASSERT_EQ(RunTavik(world.Work(""), "cy q").exitCode, 0);  // marks taken at start-up
  // News of the day, a new bar entry, a new flower, new dirt, mail for 3.
  world.WriteHost("LOGNOW.TXT", CrLf({"`%News", "----", "", "Today:", "Brenna won a duel"}));
  // Two lines leave the board and two arrive, so it keeps its length and only its content shows
  // that there is a new entry.
  world.WriteHost("BAR.TXT",
                  CrLf(Concat(Drop(BoardOf("Brenna bar "), 2), {"`2Brenna says:", "hello all"})));
  // "a lily" was the last flower when the marks were taken, so only "a daisy" counts as new and
  // goes into the datafile.
  world.WriteHost("GARDEN.TXT", CrLf({"a rose", "a lily", "a daisy"}));
  // None of the old dirt is left, so all three lines are exported, the blank one included. The
  // marks checked at the end hold just "new dirt" and "more".
  world.WriteHost("DIRT.TXT", CrLf({"new dirt", "", "more"}));
  world.WriteHost("MAIL3.DAT", CrLf({"`0Greetings, three"}));
  const ProgramRun run = RunTavik(world.Work(""), "e q");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(
      ReadScreen(run.output)
          .transcript.find("Exporting player 1's data...Done\n\nExport complete: TKDATA.OUT\n"),
      std::string::npos);

  const Lines lines = SplitLines(world.ReadWork("tkdata.out"));
  ASSERT_GT(lines.size(), 23u);
  // The time of the run can't be known, so only its form is checked: two-digit hours from 01 to
  // 12. "09:05pm" passes, while "9:05pm" and "13:05pm" fail.
  EXPECT_TRUE(
      std::regex_match(lines[3], std::regex(R"(\(\*-  Time: (0[1-9]|1[0-2]):[0-5][0-9][ap]m)")))
      << lines[3];
  EXPECT_TRUE(
      std::regex_match(lines[4], std::regex(R"(\(\*-  Date: [01][0-9]/[0-3][0-9]/[0-9]{4})")))
      << lines[4];
  const PlayerRecord own = MakeCharacter("Brenna", 500);
  // The expected statistics come from a helper, so two of its lines are pinned to literal values
  // first: the name at the top and the experience at index 12.
  const Lines stats = testing::StatsLinesOf(own);
  EXPECT_EQ(stats[0], "Brenna");
  EXPECT_TRUE(stats[12].starts_with("500 "));
  // The time and date lines are taken from the output itself, having been matched above; every
  // other line must equal its literal or the statistics. The dark bar did not change, so no
  // section for it appears.
  const Lines expected = Concat(
      Concat({"     Tavik Datafile", "     --------------", "(*-  Name: TKDATA.1", lines[3],
              lines[4], "", "@DATABEGIN 1", "@STATS"},
             stats),
      {"@MAILBEGIN 3", "`0Greetings, three", "@MAILEND", "@BARSTART", "`2Brenna says:", "hello all",
       "@BAREND", "@LOGSTART", "Brenna won a duel", "@LOGEND", "@FLOWERSTART", "a daisy",
       "@FLOWEREND", "@DIRTSTART", "new dirt", "", "more", "@DIRTEND", "@DATAEND"});
  EXPECT_EQ(lines, expected);
  // The letter has moved into the datafile; left behind, it would be there to be sent again by the
  // next export.
  EXPECT_FALSE(testing::PathExists(world.Host("MAIL3.DAT")));
  // The marks have moved on to the state just exported, for example from "a rose", "a lily" to "a
  // lily", "a daisy", so the next export starts after these lines.
  EXPECT_EQ(world.ReadWork("tavikl.dat"),
            CrLf({"`2Brenna says:", "hello all", "Brenna dark 17", "Brenna dark 18", "a lily",
                  "a daisy", "new dirt", "more"}));
}

TEST(ExchangeEndToEnd, ADatafileExportedInOneWorldIsImportedInAnother) {
  testing::World sender;
  SetUpParticipant(sender, 0, "Corin");
  testing::World receiver;
  SetUpParticipant(receiver, 1, "Dara");
  ASSERT_EQ(RunTavik(sender.Work(""), "cy q").exitCode, 0);
  ASSERT_EQ(RunTavik(receiver.Work(""), "cy q").exitCode, 0);

  sender.WriteHost("LOGNOW.TXT", CrLf({"`%News", "----", "", "Today:", "Corin slew a troll"}));
  sender.WriteHost("GARDEN.TXT", CrLf({"a rose", "a lily", "a fern"}));
  sender.WriteHost("BAR.TXT",
                   CrLf(Concat(Drop(BoardOf("Corin bar "), 2), {"Corin:", "ale for all"})));
  // A battle report addressed to player 1. Importing it must do two things: deliver the text as
  // mail and add its 120 experience to the receiver's own record.
  sender.WriteHost("MAIL1.DAT", CrLf({"`4Corin `2has attacked you!",
                                      "`2You have killed `4Corin `2in self defense!",
                                      "`.  `2You receive`0 120`2 experience!"}));
  ASSERT_EQ(RunTavik(sender.Work(""), "e q").exitCode, 0);
  std::filesystem::copy_file(sender.Work("tkdata.out"), receiver.Work("TKDATA.0"));

  // Taken after the conversion, so that what differs later is the work of the import alone.
  const auto before = testing::Snapshot(receiver.hostDir());
  // The keys are i for import, the file name, and a carriage return that ends the name.
  const ProgramRun run = RunTavik(receiver.Work(""), "iTKDATA.0\r q");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(ReadScreen(run.output)
                .transcript.find("Enter filename: TKDATA.0\n\nReading datafile...Done\n"
                                 "Importing player 0's info...Done\nDeleting datafile...Done\n\n"
                                 "Import complete: TKDATA.0\n"),
            std::string::npos);
  // The second copy further down also needs this name to be free: copy_file without options throws
  // when its target exists.
  EXPECT_FALSE(testing::PathExists(receiver.Work("TKDATA.0")));

  // Starts from the old state and changes only the files the import may touch. The closing
  // comparison thus also catches a stray new file or a change to any other one.
  auto expected = before;
  expected[receiver.Host("BAR.TXT")] =
      CrLf(Concat(Drop(BoardOf("Dara bar "), 2), {"Corin:", "ale for all"}));
  expected[receiver.Host("LOGNOW.TXT")] =
      CrLf({"`%News", "----", "", "Today:", "Corin slew a troll"});
  expected[receiver.Host("GARDEN.TXT")] = CrLf({"a rose", "a lily", "a fern"});
  expected[receiver.Host("mail1.dat")] =
      CrLf({"`4Corin `2has attacked you!", "`2You have killed `4Corin `2in self defense!",
            "`.  `2You receive`0 120`2 experience!"});
  // Records: the sender's from its statistics, the own one with the award.
  const std::string players = receiver.ReadHost("PLAYER.DAT");
  EXPECT_EQ(RecordAt(players, 0).GetText(0, 20), "Corin");
  EXPECT_EQ(RecordAt(players, 0).GetNumber(158, FieldType::kInt32), 500);
  EXPECT_EQ(RecordAt(players, 0).GetNumber(129, FieldType::kUint16), 31);
  // 500 from the setup plus the 120 of the battle report.
  EXPECT_EQ(RecordAt(players, 1).GetNumber(158, FieldType::kInt32), 620);
  EXPECT_EQ(RecordAt(players, 1).GetNumber(227, FieldType::kInt16), 4);
  // Taken from the result itself, so the directory comparison says nothing about this file; the
  // field checks above do that. From here on it does pin the file: the refused second import must
  // leave the experience at 620.
  expected[receiver.Host("PLAYER.DAT")] = players;
  EXPECT_EQ(testing::Snapshot(receiver.hostDir()), expected);

  // The same file again is refused.
  std::filesystem::copy_file(sender.Work("tkdata.out"), receiver.Work("TKDATA.0"));
  const ProgramRun again = RunTavik(receiver.Work(""), "iTKDATA.0\r q");
  EXPECT_NE(
      ReadScreen(again.output)
          .transcript.find("This file cannot be processed.\nThis datafile was imported before.\n"),
      std::string::npos);
  EXPECT_EQ(testing::Snapshot(receiver.hostDir()), expected);
}

// A datafile reaches a world twice by other ways: copied by DOS (a Ctrl-Z
// added), sent by a modem transfer (padded), or with a note or a blank line
// after its end. The reader takes the same from every copy, so none of them
// delivers anything a second time.
TEST(ExchangeEndToEnd, CopiesThatDifferOnlyInIgnoredBytesAreImportedOnce) {
  testing::World sender;
  SetUpParticipant(sender, 0, "Corin");
  testing::World receiver;
  SetUpParticipant(receiver, 1, "Dara");
  ASSERT_EQ(RunTavikCommand(sender.Work(""), {"convert"}).exitCode, 0);
  ASSERT_EQ(RunTavikCommand(receiver.Work(""), {"convert"}).exitCode, 0);
  sender.WriteHost("LOGNOW.TXT", CrLf({"`%News", "----", "", "Today:", "Corin slew a troll"}));
  sender.WriteHost("MAIL1.DAT", CrLf({"a letter for Dara"}));
  ASSERT_EQ(RunTavikCommand(sender.Work(""), {"export"}).exitCode, 0);
  const std::string datafile = sender.ReadWork("tkdata.out");
  receiver.WriteWork("TKDATA.0", datafile);
  const CommandRun first = RunTavikCommand(receiver.Work(""), {"import", "TKDATA.0"});
  ASSERT_EQ(first.exitCode, 0) << first.error;
  const auto imported = testing::Snapshot(receiver.hostDir());

  // Each copy has its own name and its own bytes, all added after the end of the datafile. Neither
  // the file name nor a comparison of whole files would recognise it as the one already imported.
  const struct {
    const char* name;
    std::string bytes;
  } kCopies[] = {
      {"TKDATA.CTZ", datafile + "\x1a"},
      {"TKDATA.PAD", datafile + std::string(128, '\x1a')},
      {"TKDATA.TXT", datafile + "Sent by Corin, enjoy.\r\n"},
      {"TKDATA.BLK", datafile + "\r\n"},
  };
  for (const auto& copy : kCopies) {
    receiver.WriteWork(copy.name, copy.bytes);
    const CommandRun again = RunTavikCommand(receiver.Work(""), {"import", copy.name});
    EXPECT_EQ(again.exitCode, 1) << copy.name;
    EXPECT_NE(again.error.find("This datafile was imported before.\n"), std::string::npos)
        << copy.name << ": " << again.error;
    // A successful import deletes its datafile, a refused one must leave it untouched.
    EXPECT_EQ(receiver.ReadWork(copy.name), copy.bytes) << "a refused file stays";
  }
  EXPECT_EQ(testing::Snapshot(receiver.hostDir()), imported);
  // The letter stands there once after five imports were tried; a second delivery would show up as
  // a repeated line.
  EXPECT_EQ(receiver.ReadHost("mail1.dat"), CrLf({"a letter for Dara"}));
}

}  // namespace
}  // namespace tavik::e2e

namespace tavik::e2e {
namespace {

TEST(DemoEndToEnd, TheDemoWorldCarriesAWholeExchange) {
  // The demo maker is built beside the program.
  const std::string maker =
      std::filesystem::path(TavikBinary()).parent_path().string() + "/tavik-demo-world";
  testing::TempDir top;
  // A zero result means that the shell ran and the demo maker itself succeeded.
  ASSERT_EQ(std::system((maker + " " + top.path()).c_str()), 0);
  const std::string brenna = top / "brenna";
  const std::string aldric = top / "aldric";
  // Conversion and export run in one session here, unlike in the tests above, which start the
  // program anew for each.
  ASSERT_EQ(RunTavik(brenna, "cy e q").exitCode, 0);
  std::filesystem::copy_file(brenna + "/tkdata.out", aldric + "/TKDATA.1");
  // Aldric exports before importing, so his datafile holds his own letter to player 1 while
  // Brenna's news arrives afterwards.
  const ProgramRun run = RunTavik(aldric, "cy e iTKDATA.1\r q");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(ReadScreen(run.output).transcript.find("Import complete: TKDATA.1\n"),
            std::string::npos);
  const std::string players = testing::ReadFile(aldric + "/host/PLAYER.DAT");
  // Aldric is player 0 in this world and Brenna player 1, so record 0 carries the award and record
  // 1 is filled from her statistics.
  EXPECT_EQ(RecordAt(players, 0).GetNumber(158, FieldType::kInt32), 1150) << "the battle award";
  EXPECT_EQ(RecordAt(players, 1).GetText(0, 20), "Brenna");
  EXPECT_NE(testing::ReadFile(aldric + "/tkdata.out").find("@MAILBEGIN 1"), std::string::npos);
  EXPECT_NE(testing::ReadFile(aldric + "/host/mail0.dat").find("Greetings from Brenna!"),
            std::string::npos);
}

}  // namespace
}  // namespace tavik::e2e
