// The transaction's steps one at a time, on a world on disk: each case
// writes out the file as the step must leave it.
#include "journal/transaction.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "hostdata/player_file.h"
#include "journal/staging_writer.h"
#include "world_fixture.h"

namespace tavik {
namespace {

// What a datafile appends, as a replay hands it to the undo.
class FixedAppends final : public ChangeSource {
 public:
  FixedAppends(std::string path, std::string bytes)
      : path_(std::move(path)), bytes_(std::move(bytes)) {}
  // Hands over all the bytes in one Append, and only for the one path it was built with. The sink
  // may be nullptr, which means the undo doesn't want this file's bytes, so it is tested before
  // use.
  Status ReplayAppends(const std::function<ByteSink*(const std::string&)>& sinkFor) override {
    if (ByteSink* sink = sinkFor(path_)) sink->Append(bytes_);
    return {};
  }
  // No case here should lead to a merge. If a step asked for one, this failure would come back
  // through its Status and break the case's Ok check.
  Status Remerge(const std::string&, std::string&) override {
    return Status::Failed(FileOperation::kReading, "unexpected");
  }
  Status AfterRemerge() override { return {}; }

 private:
  std::string path_;
  std::string bytes_;
};

// Both helpers leave real files in the fixture's world, so the digest and the staged entries
// describe what is on disk. The steps then compare against those files just as they would in a
// real run.
class TransactionTest : public testing::HostFixture {
 protected:
  // An import of "tkdata.1" whose digest the journal holds.
  Journal ImportJournal() {
    // Written before the digest below is taken, because that result is dereferenced unchecked.
    // Each call writes the same bytes, so a snapshot of the working directory taken after one call
    // still matches after the next.
    world.WriteWork("tkdata.1", "datafile");
    Journal journal;
    journal.kind = JournalKind::kImport;
    journal.name = "tkdata.1";
    journal.datafile = world.Work("tkdata.1");
    journal.datafileDigest = *DigestOfFile(files, journal.datafile);
    journal.sender = 1;
    return journal;
  }
  // Writes the content to a temporary file meant for `name` and returns the journal entry that
  // describes it. The target itself is not replaced here; that is left to PutStagedInPlace.
  JournalStaged Stage(std::string_view name, std::string_view content, StagedRole role) {
    auto writer = StagingWriter::Begin(files, world.Host(name));
    EXPECT_TRUE(writer && writer->Append(content));
    auto entry = writer->Stage(role);
    EXPECT_TRUE(entry);
    return *entry;
  }
};

// Undo succeeds in every case, even where it leaves the file alone. A file that holds anything but
// the old content and the datafile's own bytes is reported only through Changed().
TEST_F(TransactionTest, UndoCutsBackExactlyWhatWasAppended) {
  const std::string appended = "new line\r\n";
  struct Case {
    const char* what;
    std::string before;  // the file when the journal was written
    std::uint64_t start;
    std::string now;       // the file when the undo runs
    std::string expected;  // the file after it
    bool named;            // named as changed, and left as it is
  };
  const std::string tail = "\x1a\r\n";  // a Ctrl-Z tail that the append wrote over
  // In "part over the tail" the append got one byte far: its 'n' replaced the Ctrl-Z, and the
  // "\r\n" behind it is still the old tail's. Undo must accept that mix as its own work and put
  // all three tail bytes back. In "cut shorter than it was" the file has 3 bytes, fewer than the
  // old size of 5, so there is nothing to cut back to.
  const Case cases[] = {
      {"all appended", "old\r\n", 5, "old\r\n" + appended, "old\r\n", false},
      {"half appended", "old\r\n", 5, "old\r\nnew l", "old\r\n", false},
      {"nothing appended", "old\r\n", 5, "old\r\n", "old\r\n", false},
      {"over a Ctrl-Z tail", "old\r\n" + tail, 5, "old\r\n" + appended, "old\r\n" + tail, false},
      {"part over the tail", "old\r\n" + tail, 5, "old\r\nn\r\n", "old\r\n" + tail, false},
      {"the game wrote after it", "old\r\n", 5, "old\r\n" + appended + "more\r\n",
       "old\r\n" + appended + "more\r\n", true},
      {"something else there", "old\r\n", 5, "old\r\nother\r\n", "old\r\nother\r\n", true},
      {"cut shorter than it was", "old\r\n", 5, "old", "old", true},
  };
  for (const Case& c : cases) {
    world.WriteHost("lognow.txt", c.now);
    Journal journal = ImportJournal();
    // The journal keeps what stood past the start. For the Ctrl-Z cases that is the 3 bytes from
    // offset 5 of an 8-byte file; for the others the start equals the length, and substr gives an
    // empty tail.
    journal.appends = {{world.Host("lognow.txt"), false, c.start,
                        c.before.substr(static_cast<std::size_t>(c.start))}};
    FixedAppends source(world.Host("lognow.txt"), appended);
    // kThisOne makes this a recovery: the value counts as the journal read back, and the undo must
    // act on it although this transaction never called Begin.
    Transaction transaction(session, journal, &source, JournalOnDisk::kThisOne);
    ASSERT_TRUE(transaction.Undo().Ok()) << c.what;
    EXPECT_EQ(world.ReadHost("lognow.txt"), c.expected) << c.what;
    EXPECT_EQ(transaction.Changed().size(), c.named ? 1u : 0u) << c.what;
  }
}

TEST_F(TransactionTest, UndoRemovesAFileTheChangeCreated) {
  world.WriteHost("mail3.dat", "new line\r\n");
  Journal journal = ImportJournal();
  // The flag marks the file as created by the change, so undoing it means removing the file.
  // Cutting it back to its start of 0 would leave an empty file that was not there before.
  journal.appends = {{world.Host("mail3.dat"), true, 0, ""}};
  FixedAppends source(world.Host("mail3.dat"), "new line\r\n");
  Transaction transaction(session, journal, &source, JournalOnDisk::kThisOne);
  ASSERT_TRUE(transaction.Undo().Ok());
  EXPECT_FALSE(files.Stat(world.Host("mail3.dat")));
}

TEST_F(TransactionTest, AStagedFileGoesInPlaceOnlyOverTheTargetItWasStagedFor) {
  struct Case {
    const char* what;
    StagedRole role;
    std::string changedTo;  // what the target becomes after staging; empty: left
    std::string expected;
    bool named;
  };
  // "already the new content" is what a repeated run can meet: the target differs from what was
  // staged over, but only because it holds the result. It must not be named as changed.
  const Case cases[] = {
      {"as staged", StagedRole::kKeepIfChanged, "", "new", false},
      {"changed since", StagedRole::kKeepIfChanged, "game's", "game's", true},
      {"already the new content", StagedRole::kKeepIfChanged, "new", "new", false},
      {"a datafile replaces whatever is there", StagedRole::kReplace, "game's", "new", false},
  };
  for (const Case& c : cases) {
    world.WriteHost("dirt.txt", "old");
    // Staged while the target still holds "old", and only then is the target changed. The other
    // way round, the entry would be made against the changed file and there would be no difference
    // to notice.
    const JournalStaged entry = Stage("dirt.txt", "new", c.role);
    if (!c.changedTo.empty()) world.WriteHost("dirt.txt", c.changedTo);
    Journal journal = ImportJournal();
    journal.staged = {entry};
    journal.committed = true;
    Transaction transaction(session, journal, nullptr, JournalOnDisk::kThisOne);
    ASSERT_TRUE(transaction.PutStagedInPlace().Ok()) << c.what;
    EXPECT_EQ(world.ReadHost("dirt.txt"), c.expected) << c.what;
    EXPECT_EQ(transaction.Changed().size(), c.named ? 1u : 0u) << c.what;
    // The temporary file must be gone either way, renamed over the target or dropped because the
    // target was kept. Otherwise a refused file would leave its staged copy behind.
    EXPECT_FALSE(files.Stat(entry.tempPath)) << c.what;
  }
}

TEST_F(TransactionTest, ARecordIsWrittenOnlyOverItsBeforeImage) {
  const std::string before(kRecordSize, 'b');
  const std::string after(kRecordSize, 'a');
  struct Case {
    const char* what;
    std::string holds;
    std::string expected;
    bool named;
  };
  // "written already" is a record that an earlier, cut-short run got to. Repeating the step must
  // leave it alone without naming the file, while a third content, neither before nor after, is
  // kept and named.
  const Case cases[] = {
      {"as before", before, after, false},
      {"written already", after, after, false},
      {"the game changed it", std::string(kRecordSize, 'g'), std::string(kRecordSize, 'g'), true},
  };
  for (const Case& c : cases) {
    std::string player;
    // Ten records, with the one under test at index 2, so it starts at 2 * kRecordSize. The others
    // are filled with 'x', which matches neither image, so only the addressed record can decide
    // the outcome.
    for (int n = 0; n < 10; ++n) player += n == 2 ? c.holds : std::string(kRecordSize, 'x');
    world.WriteHost("player.dat", player);
    Journal journal = ImportJournal();
    journal.records = {{world.Host("player.dat"), 2, before, after}};
    journal.committed = true;
    Transaction transaction(session, journal, nullptr, JournalOnDisk::kThisOne);
    ASSERT_TRUE(transaction.WriteRecords().Ok()) << c.what;
    EXPECT_EQ(world.ReadHost("player.dat").substr(2 * kRecordSize, kRecordSize), c.expected)
        << c.what;
    EXPECT_EQ(transaction.Changed().size(), c.named ? 1u : 0u) << c.what;
  }
}

// The game directory renamed away or not mounted is no file the game
// changed: the step stops and the journal stays until the directory is back.
TEST_F(TransactionTest, AStepThatMeetsAMissingDirectoryLeavesTheJournal) {
  world.WriteHost("lognow.txt", "old\r\nnew line\r\n");
  Journal journal = ImportJournal();
  // Offset 5 is the end of "old\r\n" and the tail is empty, so once the directory is back, undoing
  // leaves just those 5 bytes.
  journal.appends = {{world.Host("lognow.txt"), false, 5, ""}};
  // Here the journal is really written to disk, since the test checks that the file survives the
  // failed undo and is gone after the one that succeeds.
  ASSERT_TRUE(WriteJournalStart(files, JournalPath(session), journal).Ok());
  FixedAppends source(world.Host("lognow.txt"), "new line\r\n");
  const std::string away = world.Work("away");
  ASSERT_EQ(std::rename(world.Host("").c_str(), away.c_str()), 0);
  {
    Transaction transaction(session, journal, &source, JournalOnDisk::kThisOne);
    EXPECT_FALSE(transaction.Undo().Ok());
    EXPECT_TRUE(testing::PathExists(JournalPath(session)));
  }
  ASSERT_EQ(std::rename(away.c_str(), world.Host("").c_str()), 0);
  // A new transaction over the same value, as the next start would make. The failed one ended with
  // its block, so nothing it remembered can help or hinder the second attempt.
  Transaction transaction(session, journal, &source, JournalOnDisk::kThisOne);
  EXPECT_TRUE(transaction.Undo().Ok());
  EXPECT_EQ(world.ReadHost("lognow.txt"), "old\r\n");
  EXPECT_FALSE(testing::PathExists(JournalPath(session)));
}

TEST_F(TransactionTest, AJournalBegunInTheBackgroundIsThereOnlyOnceAwaited) {
  // Looks only under the journal's final name, so a first part still under its temporary name
  // reads as kNone.
  const auto journalThere = [&] { return ReadJournal(files, JournalPath(session)).state; };
  (void)ImportJournal();  // its datafile, there before
  // Taken with the datafile already in place, so any difference found later comes from the
  // transaction and not from ImportJournal.
  const std::map<std::string, std::string> before = testing::Snapshot(world.Work(""));
  {
    // Undone before anything awaited it: not even its temporary file stays.
    Journal journal = ImportJournal();
    Transaction transaction(session, journal);
    ASSERT_TRUE(transaction.BeginInBackground().Ok());
    EXPECT_EQ(journalThere(), JournalState::kNone);
    EXPECT_EQ(testing::Snapshot(world.Work("")).size(), before.size() + 1) << "its first part";
    EXPECT_TRUE(transaction.Undo().Ok());
    EXPECT_EQ(testing::Snapshot(world.Work("")), before);
  }
  {
    Journal journal = ImportJournal();
    Transaction transaction(session, journal);
    ASSERT_TRUE(transaction.BeginInBackground().Ok());
    ASSERT_TRUE(transaction.AwaitBegun().Ok());
    const JournalRead begun = ReadJournal(files, JournalPath(session));
    ASSERT_EQ(begun.state, JournalState::kFound);
    EXPECT_FALSE(begun.journal.committed);
    EXPECT_TRUE(transaction.AwaitBegun().Ok()) << "once begun, at once";
    EXPECT_TRUE(transaction.Undo().Ok());
    EXPECT_EQ(testing::Snapshot(world.Work("")), before);
  }
  {
    // A change that altered nothing in place commits all the same.
    Journal journal = ImportJournal();
    Transaction transaction(session, journal);
    ASSERT_TRUE(transaction.BeginInBackground().Ok());
    // Commit is called without AwaitBegun, so it has to deal with the first part still under way
    // itself. This block comes last because it leaves a journal behind, which would upset the
    // comparisons with `before`.
    ASSERT_TRUE(transaction.Commit().Ok());
    EXPECT_TRUE(ReadJournal(files, JournalPath(session)).journal.committed);
  }
}

TEST_F(TransactionTest, AJournalBegunInTheBackgroundThatCannotBePutInPlaceLeavesNothing) {
  (void)ImportJournal();  // its datafile, there before
  const std::map<std::string, std::string> before = testing::Snapshot(world.Work(""));
  // Putting it in place is its flush, its rename and its directory's flush.
  const char* const steps[] = {"flush", "rename", "flush directory"};
  for (std::uint64_t n = 1; n <= std::size(steps); ++n) {
    const std::string_view step = steps[n - 1];
    SCOPED_TRACE(step);
    Journal journal = ImportJournal();
    Transaction transaction(session, journal);
    ASSERT_TRUE(transaction.BeginInBackground().Ok());
    // Set only after BeginInBackground has returned, so the count starts at AwaitBegun's own
    // operations: 1 is the flush, 2 the rename, 3 the directory's flush. The check on
    // FirstInjected ties each number to its step's name.
    files.FailAt(n, FaultInjectingFileSystem::Mode::kOnce);
    EXPECT_FALSE(transaction.AwaitBegun().Ok());
    EXPECT_TRUE(files.FirstInjected().starts_with(std::string(step) + " "))
        << files.FirstInjected();
    // Operation numbers start at 1, so 0 switches the fault off. The second AwaitBegun must fail
    // all the same: the first failure is kept, not retried, and the change never counts as begun.
    files.FailAt(0, FaultInjectingFileSystem::Mode::kOnce);
    EXPECT_FALSE(transaction.AwaitBegun().Ok()) << "nor later";
    // For the first two steps the first part never got its final name; for the third the rename
    // had already succeeded. Neither name may be left once Undo returns.
    EXPECT_TRUE(transaction.Undo().Ok());
    EXPECT_EQ(testing::Snapshot(world.Work("")), before);
  }
}

TEST_F(TransactionTest, MailThatCannotBeDeletedIsNamedAndCarriedToTheNextChange) {
  world.WriteHost("mail1.dat", "to one\r\n");
  world.WriteHost("mail2.dat", "to two\r\n");
  world.WriteHost("mail3.dat", "grew\r\n");
  Journal journal;
  journal.kind = JournalKind::kExport;
  // The number is the size at which the mail was copied. "to one\r\n" is 8 bytes and matches, so
  // its delete is tried; "grew\r\n" is 6 bytes against 2, so mail3.dat holds something the export
  // didn't copy and must stay.
  journal.mail = {
      {world.Host("mail1.dat"), 8}, {world.Host("mail2.dat"), 8}, {world.Host("mail3.dat"), 2}};
  files.FailEvery("remove", "mail1.dat");
  files.FailEvery("remove", "mail2.dat");
  Transaction transaction(session, journal);
  ASSERT_TRUE(transaction.Commit().Ok());
  // Finish succeeds although two deletes fail. They are reported through Undeleted(), while
  // mail3.dat, which was never up for deletion, appears in Changed() and is not carried on.
  ASSERT_TRUE(transaction.Finish().Ok());
  ASSERT_EQ(transaction.Undeleted().size(), 2u);
  EXPECT_EQ(transaction.Undeleted()[0].File(), "MAIL1.DAT");
  EXPECT_EQ(transaction.Undeleted()[1].File(), "MAIL2.DAT");
  EXPECT_EQ(transaction.Changed(), std::vector<std::string>{"MAIL3.DAT"});

  // Nothing waits for it: the journal says only what is left to delete.
  const JournalRead left = ReadJournal(files, JournalPath(session));
  ASSERT_EQ(left.state, JournalState::kFound);
  EXPECT_EQ(left.journal.kind, JournalKind::kSent);
  EXPECT_EQ(left.journal.sent.size(), 2u);

  // The next change carries it, and an import leaves it for the next export.
  Journal import = ImportJournal();
  Transaction next(session, import);
  // The constructor has already taken over the two entries from the "sent" journal on disk. They
  // must be in the value before Begin writes, because the new journal goes to the same path and
  // would otherwise lose them.
  EXPECT_EQ(import.sent.size(), 2u);
  ASSERT_TRUE(next.Begin().Ok());
  ASSERT_TRUE(next.Commit().Ok());
  files.FailEvery("", "");
  ASSERT_TRUE(next.Finish().Ok());
  EXPECT_TRUE(files.Stat(world.Host("mail1.dat")));
  // The import is finished, yet the journal is not removed: it goes back to kSent, so the mail
  // still waiting is not forgotten.
  EXPECT_EQ(ReadJournal(files, JournalPath(session)).journal.kind, JournalKind::kSent);
}

}  // namespace
}  // namespace tavik
