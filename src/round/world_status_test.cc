/*
 * Checks what the status report reads from a prepared world and its exchange folder, how it words
 * this as a table and as JSON, and which outcome running it gives. The fixture builds the same
 * starting world for each test; a test that changes files on disk does so before it reads, because
 * a status is a value and does not follow later changes. The sentences about what needs the user
 * are derived from that value and compared word for word. File times set here are counted back
 * from one constant, so ages do not depend on the day of the run.
 */
#include "round/world_status.h"

#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "journal/journal.h"
#include "round/status_command.h"
#include "round/status_view.h"
#include "status_world.h"

namespace tavik {
namespace {

using testing::BuildStatusWorld;
using testing::FixedClock;
using testing::RoundDatafile;
using testing::SetModified;
using testing::Snapshot;
using Lines = std::vector<std::string>;

constexpr std::int64_t kNow = FixedClock::kEpochSeconds;
constexpr std::int64_t kDay = kDaySeconds;
constexpr std::int64_t kMinute = 60;

class WorldStatusTest : public testing::ExchangeFixture {
 protected:
  WorldStatusTest() {
    // GoogleTest constructs the fixture anew for each test, so the world is built again and a test
    // need not restore the files it removes or overwrites.
    folder = BuildStatusWorld(world, files, kNow);
    session.gameDay = 31;
  }
  WorldStatus Read() { return ReadWorldStatus(session, folder); }
  // Call this only for a status whose folder was read, since the optional is dereferenced. The
  // result refers into `status`, which must outlive it. A number without a row throws, and
  // GoogleTest reports that as a failure of the test.
  const ParticipantStatus& Row(const WorldStatus& status, int number) {
    for (const ParticipantStatus& row : status.folder->participants) {
      if (row.number == number) return row;
    }
    throw std::runtime_error("no row");
  }

  std::string folder;
};

TEST_F(WorldStatusTest, ShowsEachRowOfAThreeWorldFolder) {
  const WorldStatus status = Read();
  EXPECT_EQ(StatusLines(status, NeedsOfUser(status)), testing::StatusWorldTable(world, folder));
  for (const std::string& line : StatusLines(status, NeedsOfUser(status))) {
    // A line naming one of these directories is as long as the path makes it, so the limit of 80
    // columns is asked of the other lines only.
    if (line.find(folder) == std::string::npos && line.find(world.hostDir()) == std::string::npos) {
      EXPECT_LE(line.size(), 80u) << line;
    }
  }
}

TEST_F(WorldStatusTest, TheJsonSaysTheSame) {
  const WorldStatus status = Read();
  const std::string json = StatusJson(status, NeedsOfUser(status));
  // Each part must occur exactly, blanks included; in the refused list the line breaks and leading
  // spaces of the raw string count too, so indenting it anew breaks the match. The 777600 seconds
  // are the 9 days of the sentence at the end (9 * 86400), and 1293 is three less than the 36 * 36
  // = 1296 endings of two characters 0-9A-Z.
  for (const std::string_view part : {
           R"("number": 2,)",
           R"("character": "Aldric",)",
           R"("gameDay": 31,)",
           R"("identity": "2222222222222222",)",
           R"("state": "import",)",
           R"("datafile": "TKDATA.001",)",
           R"("name": "TKDATA.OUT",)",
           R"("name": "MAIL3.DAT",)",
           R"("freeNames": 1293,)",
           R"("world": "5555555555555555",)",
           R"("seen": "no",)",
           R"("seenDatafile": "TKDATA.200",)",
           R"("unseenSeconds": 777600,)",
           R"("stale": true)",
           R"("refused": [
          "TKDATA.002"
        ],)",
           R"("Player 5 has not seen your datafiles for 9 days.")",
       }) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  }
}

TEST_F(WorldStatusTest, NeedsTheUserAndWritesNothing) {
  const auto before = Snapshot(world.Work(""));
  EXPECT_EQ(RunStatus(session, folder, StatusForm::kTable), Outcome::kRefused);
  EXPECT_EQ(RunStatus(session, folder, StatusForm::kJson), Outcome::kRefused);
  EXPECT_EQ(Snapshot(world.Work("")), before);
  // Equal snapshots would not reveal a lock file that was there from the start, so its absence is
  // checked by itself.
  EXPECT_FALSE(testing::PathExists(world.Work("tavik.lck")));
}

TEST_F(WorldStatusTest, AllWellOnceTheJournalIsGoneAndBrennaHasSeenTheNewest) {
  std::filesystem::remove(world.Work("tavikj.dat"));
  const std::string path = folder + "TKDATA.502";
  testing::WriteFile(
      path, RoundDatafile("TKDATA.502", testing::kStatusWorld5, {{2, "TKDATA.202"}}, "Brenna"));
  // Without this the file would carry the real time of the run instead of one minute before kNow.
  SetModified(path, kNow - 60);
  const WorldStatus status = Read();
  EXPECT_EQ(Row(status, 5).seen, Seen::kNewest);
  // Two datafiles still wait to be imported, yet the list of needs below is empty: waiting
  // datafiles alone do not turn the outcome into a refusal.
  EXPECT_EQ(Row(status, 5).waiting, 2);
  EXPECT_TRUE(NeedsOfUser(status).empty());
  EXPECT_EQ(RunStatus(session, folder, StatusForm::kTable), Outcome::kDone);
}

TEST_F(WorldStatusTest, ANumberUsedTwiceNeedsTheUser) {
  std::filesystem::remove(world.Work("tavikj.dat"));
  // Another world publishes as player 2, and a third as player 0.
  for (const auto& [name, other] :
       {std::pair{"TKDATA.203", "9999999999999999"}, std::pair{"TKDATA.003", "8888888888888888"}}) {
    const std::string path = folder + name;
    testing::WriteFile(path, RoundDatafile(name, other, {{2, "TKDATA.202"}}, "Imposter"));
    SetModified(path, kNow - 60);
  }
  const WorldStatus status = Read();
  EXPECT_EQ(Row(status, 2).worlds, (Lines{"2222222222222222", "9999999999999999"}));
  EXPECT_EQ(Row(status, 0).worlds, (Lines{"0000000000000000", "8888888888888888"}));
  const Lines needs = NeedsOfUser(status);
  // The whole list is compared, so its order by player number is checked as well. Worlds appear
  // here with eight digits, not the sixteen that the rows hold.
  EXPECT_EQ(needs, (Lines{"Player 0's number is used by more than one world: 00000000, 88888888.",
                          "Player 2's number is used by more than one world: 22222222, 99999999.",
                          "Player 5 has not seen your datafiles for 9 days."}));
}

TEST_F(WorldStatusTest, ADamagedJournalAndSentMailAreToldApart) {
  world.WriteWork("tavikj.dat", "not a journal");
  EXPECT_EQ(Read().own.journal, JournalShown::kDamaged);
  Journal sent;
  sent.kind = JournalKind::kSent;
  sent.sent = {{world.Host("MAIL3.DAT"), 16}};
  // This replaces the damaged journal written above; were it to fail, the checks below would read
  // the wrong one, hence ASSERT.
  ASSERT_TRUE(WriteWholeJournal(files, world.Work("tavikj.dat"), sent).Ok());
  const WorldStatus status = Read();
  EXPECT_EQ(status.own.journal, JournalShown::kSent);
  // The journal was given a full path, the status shows the bare file name.
  EXPECT_EQ(status.own.sentMail, (std::vector<SizedFile>{{"MAIL3.DAT", 16}}));
  EXPECT_TRUE(status.own.mail.empty());       // sent already, not waiting
  EXPECT_EQ(NeedsOfUser(status).size(), 1u);  // Brenna alone
}

TEST_F(WorldStatusTest, AnUnreadableAccountIsAFailureAndTheRestIsShown) {
  world.WriteWork("TAVIKR.DAT", "garbage\r\n");
  const WorldStatus status = Read();
  EXPECT_EQ(status.unread,
            (std::vector<Status>{Status::Failed(FileOperation::kReading, "tavikr.dat")}));
  EXPECT_TRUE(status.folder.has_value());
  // The same starting world gives kRefused while its account can be read; the failed read turns
  // that into kFailed.
  EXPECT_EQ(RunStatus(session, folder, StatusForm::kTable), Outcome::kFailed);
  EXPECT_EQ(RunStatus(session, world.Work("nowhere/"), StatusForm::kTable), Outcome::kFailed);
}

TEST(AgeText, CountsMinutesHoursThenDays) {
  EXPECT_EQ(AgeText(-5), "0m");
  EXPECT_EQ(AgeText(59), "0m");
  EXPECT_EQ(AgeText(59 * kMinute), "59m");
  EXPECT_EQ(AgeText(60 * kMinute), "1h");
  // Hours run on to 47 and units are cut, not rounded: one second short of two days is 172799
  // seconds, 47 full hours.
  EXPECT_EQ(AgeText(2 * kDay - 1), "47h");
  EXPECT_EQ(AgeText(2 * kDay), "2d");
}

}  // namespace
}  // namespace tavik
