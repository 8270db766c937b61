/*
 * Runs the menu's conversion against a host directory with scripted keys, then compares the
 * resulting PLAYER.DAT and the screen text. The cases cover the finished ten-record file, the
 * refusals, the answer no, and a failure injected at one file operation after another. Refusals
 * must leave the file as it was, and a failed write must leave the own character readable in
 * either the old or the new layout.
 */
#include "hostdata/convert.h"

#include <gtest/gtest.h>

#include "fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "scripted_console.h"
#include "world.h"

namespace tavik {
namespace {

using testing::MakeCharacter;
using testing::RecordAt;
using testing::RecordBytes;

// The session keeps references to the console, the file system and the clock, so those members are
// declared before it. A test that assigns a fresh ScriptedConsole replaces the contents of the
// same object, and the session's reference stays good.
class ConvertTest : public ::testing::Test {
 protected:
  ConvertTest() {
    session.hostDir = world.hostDir();
    session.gameDay = 12;
    for (PeerSlot& slot : session.peerSlots) ResetSlot(slot);
  }
  // The default keys are the Y that confirms the question and a space for the key wait after the
  // result.
  std::string Run(int own, const std::string& keys = "Y ") {
    session.ownNumber = static_cast<std::int16_t>(own);
    console.AddKeys(keys);
    ConvertPlayerFile(session);
    return console.Screen();
  }

  testing::World world;
  testing::ScriptedConsole console;
  PosixFileSystem posix;
  FaultInjectingFileSystem files{posix};
  testing::FixedClock clock;
  HostSession session{console, files, clock};
};

// The placeholder for player k as convert builds it on top of `base`.
PlayerRecord Placeholder(PlayerRecord base, std::int16_t day) {
  PeerSlot slot;
  ResetSlot(slot);
  CopySlotToRecord(slot, day, base);
  return base;
}

TEST_F(ConvertTest, BuildsTenRecordsAroundTheOwnCharacter) {
  // The first, a middle and the last position: with 0 no placeholder precedes the own record, with
  // 9 none follows it.
  for (const int own : {0, 5, 9}) {
    const PlayerRecord hero = MakeCharacter("Hero");
    world.WriteHost("PLAYER.DAT", RecordBytes(hero));
    // The previous round left its last record here, and its bytes would show in the placeholders
    // before the own record.
    session.workingRecord = PlayerRecord{};
    console = testing::ScriptedConsole();
    Run(own);
    const std::string bytes = world.ReadHost("PLAYER.DAT");
    ASSERT_EQ(bytes.size(), 10 * kRecordSize) << own;
    for (int k = 0; k < 10; ++k) {
      // Placeholders before the own record carry the zeroed working record,
      // those after it the own character's other bytes.
      const PlayerRecord expected =
          k == own ? hero : Placeholder(k < own ? PlayerRecord{} : hero, 12);
      EXPECT_EQ(RecordAt(bytes, k), expected) << "own " << own << " record " << k;
    }
    // Records are built in the working record one after another, so it ends up holding record 9.
    EXPECT_EQ(session.workingRecord, RecordAt(bytes, 9));
    EXPECT_EQ(console.Screen(),
              "\n\nAre you sure you wish to convert your PLAYER.DAT?\n"
              "Reading your character...Done\n"
              "Creating new PLAYER.DAT...Done\n\n"
              "Your KEZA game is now setup for a Tavik game.\n");
  }
}

TEST_F(ConvertTest, PartRecordAfterTheFirstIsDropped) {
  const PlayerRecord hero = MakeCharacter("Hero");
  // The 100 extra bytes do not make a second whole record, so the file still counts as having one
  // and is converted.
  world.WriteHost("PLAYER.DAT", RecordBytes(hero) + std::string(100, 'z'));
  Run(3);
  const std::string bytes = world.ReadHost("PLAYER.DAT");
  ASSERT_EQ(bytes.size(), 10 * kRecordSize);
  EXPECT_EQ(RecordAt(bytes, 3), hero);
}

TEST_F(ConvertTest, ImportedSlotGivesItsRecordThePlayersValues) {
  world.WriteHost("PLAYER.DAT", RecordBytes(MakeCharacter("Hero")));
  // Field 0 is the 20-character text at offset 0; the slot's other fields keep their placeholders.
  session.peerSlots[4].fields[0].text = "Visitor";
  Run(1);
  EXPECT_EQ(RecordAt(world.ReadHost("PLAYER.DAT"), 4).GetText(0, 20), "Visitor");
}

TEST_F(ConvertTest, RefusesEveryOtherFileAndChangesNothing) {
  const std::string one = RecordBytes(MakeCharacter("Hero"));
  const struct {
    std::optional<std::string> file;
    std::string_view message;
  } kCases[] = {
      {std::nullopt,
       "PLAYER.DAT not found!\nYou must start KEZA and create a new character first.\n"},
      {"", "PLAYER.DAT not found!\nYou must start KEZA and create a new character first.\n"},
      {one.substr(0, 200),
       "PLAYER.DAT not found!\nYou must start KEZA and create a new character first.\n"},
      {one + one,
       "PLAYER.DAT has too many records!\nYou must reset KEZA and create a new character first.\n"},
      {std::string(10 * kRecordSize, 'r'),
       "PLAYER.DAT has too many records!\nYou must reset KEZA and create a new character first.\n"},
  };
  for (const auto& c : kCases) {
    // Clears what the previous case left, so that the case without a file really starts with none.
    std::remove(world.Host("PLAYER.DAT").c_str());
    if (c.file) world.WriteHost("PLAYER.DAT", *c.file);
    console = testing::ScriptedConsole();
    EXPECT_EQ(Run(0),
              "\n\nAre you sure you wish to convert your PLAYER.DAT?\n\n" + std::string(c.message));
    // Y answers the question and the space ends the single key wait, so no key may remain.
    EXPECT_EQ(console.KeysLeft(), 0u) << "one key wait";
    EXPECT_EQ(world.ReadHost("PLAYER.DAT"), c.file ? *c.file : "<missing>");
  }
}

TEST_F(ConvertTest, ReadOnlyPlayerFileCountsAsNotFound) {
  const std::string one = RecordBytes(MakeCharacter("Hero"));
  world.WriteHost("PLAYER.DAT", one);
  testing::MakeReadOnly(world.Host("PLAYER.DAT"));
  EXPECT_NE(Run(0).find("PLAYER.DAT not found!"), std::string::npos);
  EXPECT_EQ(world.ReadHost("PLAYER.DAT"), one);
}

TEST_F(ConvertTest, AnsweringNoReturnsAtOnce) {
  world.WriteHost("PLAYER.DAT", RecordBytes(MakeCharacter("Hero")));
  // The x is passed over as no answer, and n then returns without a line end, a result or a key
  // wait.
  EXPECT_EQ(Run(0, "xn"), "\n\nAre you sure you wish to convert your PLAYER.DAT?");
  EXPECT_EQ(world.ReadHost("PLAYER.DAT").size(), kRecordSize);
}

TEST_F(ConvertTest, AFailedWriteNeverLosesTheOwnCharacter) {
  const std::string one = RecordBytes(MakeCharacter("Hero"));
  // The original file is put back before each run, because an earlier run may have converted it.
  const auto run = [&](std::uint64_t n) {
    world.WriteHost("PLAYER.DAT", one);
    console = testing::ScriptedConsole();
    files.FailAt(n, FaultInjectingFileSystem::Mode::kOnce);
    Run(4);
  };
  // Without an injected failure the conversion must have completed. With one, the file may be the
  // old single record or the full ten, since the new file takes the old one's place only at
  // Commit.
  const auto check = [&](std::uint64_t n, bool injected) {
    const std::string after = world.ReadHost("PLAYER.DAT");
    if (!injected) {
      EXPECT_EQ(after.size(), 10 * kRecordSize);
      return;
    }
    const bool old = after == one;
    const bool converted =
        after.size() == 10 * kRecordSize && RecordAt(after, 4) == RecordAt(one, 0);
    EXPECT_TRUE(old || converted) << "failure at operation " << n;
    // An unchanged file must come with a message: "Error" when reading or writing failed, "not
    // found" when the file could not be opened.
    if (old) {
      const std::string& screen = console.Screen();
      EXPECT_TRUE(screen.find("Error") != std::string::npos ||
                  screen.find("not found") != std::string::npos)
          << n;
    }
  };
  EXPECT_GT(ForEachFailurePoint(files, run, check), 3);
}

}  // namespace
}  // namespace tavik
