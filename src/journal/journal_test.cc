/*
 * Checks that a journal survives encoding and decoding, that damage is told apart from an
 * unfinished commit, and that the file checks built on it hold. The first tests work on strings in
 * memory: a sample journal is encoded, then cut or altered, and the decoded state and fields are
 * compared. The later ones go through PosixFileSystem on files in a World that each test makes for
 * itself, so no test depends on another having run.
 */
#include "journal/journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "world.h"

namespace tavik {
namespace {

// The values are picked to strain the encoding: blanks inside names, control bytes and a NUL in a
// tail, and records of all 0x00 and all 0xff bytes.
Journal SampleImport() {
  Journal journal;
  journal.kind = JournalKind::kImport;
  journal.name = "tkdata.1 with blanks";
  journal.datafile = "tkdata.1 with blanks";
  journal.datafileDigest = std::string(64, 'a');
  journal.sender = 7;
  // The second tail gives its length, 8, because it holds a NUL: built from the bare literal, the
  // string would stop after three bytes.
  journal.appends = {{"host/mail2.dat", true, 0, ""},
                     {"host/LOGNOW.TXT", false, 40, std::string("\x1a\r\n\0 old", 8)}};
  journal.staged = {
      {"host/.tavik-abc123", "host/BAR.TXT", StagedRole::kRemerge, "@BARSTART",
       std::string(64, 'b'), std::string(64, 'c')},
      {".tavik-xyz789", "tavikl.dat", StagedRole::kKeepIfChanged, "", "", std::string(64, 'd')}};
  journal.records = {{"host/player.dat", 3, std::string(236, '\0'), std::string(236, '\xff')}};
  return journal;
}

// An import as this version writes it: its datafile known by identity.
Journal SampleIdentifiedImport() {
  Journal journal = SampleImport();
  // With the digest emptied, only the identity is left to name the datafile.
  journal.datafileDigest.clear();
  journal.datafileIdentity = FileIdentity{100000472, 65024, 10954111, 1798269189};
  return journal;
}

Journal SampleExport() {
  Journal journal;
  journal.kind = JournalKind::kExport;
  journal.datafile = "tkdata.out";
  journal.sender = -1;  // an export has no sender
  journal.mail = {{"host/mail1.dat", 120}, {"host/MAIL7.DAT", 0}};
  // The kReplace entry has no digests, since such an entry is renamed without comparing any.
  journal.staged = {{".tavik-q1w2e3", "tkdata.out", StagedRole::kReplace, "", "", ""},
                    {".tavik-r4t5y6", "tavikl.dat", StagedRole::kKeepIfChanged, "",
                     std::string(64, 'f'), std::string(64, '0')}};
  journal.committed = true;
  return journal;
}

TEST(JournalTest, ReadsBackWhatWasWritten) {
  Journal committed = SampleImport();
  // Decoding a complete commit sets this flag, so the expected journal needs it too for the
  // comparison to hold.
  committed.committed = true;
  const JournalRead import = DecodeJournal(EncodeJournalCommit(committed));
  EXPECT_EQ(import.state, JournalState::kFound);
  EXPECT_EQ(import.journal, committed);

  Journal identified = SampleIdentifiedImport();
  identified.committed = true;
  EXPECT_EQ(DecodeJournal(EncodeJournalCommit(identified)).journal, identified);

  const Journal exportJournal = SampleExport();
  const JournalRead exported = DecodeJournal(EncodeJournalCommit(exportJournal));
  EXPECT_EQ(exported.state, JournalState::kFound);
  EXPECT_EQ(exported.journal, exportJournal);
  EXPECT_EQ(exported.journal.sender, -1);
}

// A run that stops while writing the second part must leave a journal that still reads as begun,
// so that the change can be undone.
TEST(JournalTest, CommitCutOffAnywhereIsNotCommitted) {
  const Journal journal = SampleImport();
  const std::string start = EncodeJournalStart(journal);
  const std::string whole = EncodeJournalCommit(journal);
  Journal expected = journal;
  // Staged files and records are written only with the commit, so a cut one yields none of them,
  // not even those whose lines are complete.
  expected.staged.clear();
  expected.records.clear();
  // Starts at exactly the first part and ends one byte short of the whole, where only the last
  // line end is missing.
  for (std::size_t size = start.size(); size < whole.size(); ++size) {
    const JournalRead read = DecodeJournal(std::string_view(whole).substr(0, size));
    ASSERT_EQ(read.state, JournalState::kFound) << size;
    EXPECT_EQ(read.journal, expected) << size;
  }
}

// Unlike a cut in the second part, a cut in the first leaves nothing to rely on, and neither does
// a changed byte in either part.
TEST(JournalTest, AnyChangedByteOrCutFirstPartIsDamaged) {
  Journal committed = SampleImport();
  const std::string start = EncodeJournalStart(committed);
  const std::string whole = EncodeJournalCommit(committed);
  // All but the last line end: without it, the commit line reads as one
  // that was being written when the run stopped.
  for (std::size_t at = 0; at + 1 < whole.size(); ++at) {
    std::string changed = whole;
    // Flipping the lowest bit always gives a different byte: 'a' (0x61) becomes 0x60.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_EQ(DecodeJournal(changed).state, JournalState::kDamaged) << "byte " << at;
  }
  // Size 0 is included: an empty journal is damaged, whereas a missing one reads as kNone.
  for (std::size_t size = 0; size < start.size(); ++size) {
    EXPECT_EQ(DecodeJournal(std::string_view(start).substr(0, size)).state, JournalState::kDamaged)
        << size;
  }
  // Nothing may follow the commit line, not even a complete line.
  EXPECT_EQ(DecodeJournal(whole + "x\n").state, JournalState::kDamaged);
}

TEST(JournalTest, WrittenInTwoStepsOnDisk) {
  testing::World world;
  PosixFileSystem files;
  const std::string path = world.Work("tavikj.dat");
  EXPECT_EQ(ReadJournal(files, path).state, JournalState::kNone);
  Journal journal = SampleImport();
  ASSERT_TRUE(WriteJournalStart(files, path, journal).Ok());
  EXPECT_FALSE(ReadJournal(files, path).journal.committed);
  ASSERT_TRUE(WriteJournalCommit(files, path, journal).Ok());
  journal.committed = true;
  const JournalRead read = ReadJournal(files, path);
  EXPECT_EQ(read.state, JournalState::kFound);
  EXPECT_EQ(read.journal, journal);
  // The two writes together leave the same bytes as encoding the whole journal at once.
  EXPECT_EQ(world.ReadWork("tavikj.dat"), EncodeJournalCommit(journal));
}

// A missing file still yields a value, while one that cannot be read yields nullopt;
// StagingWriter::Begin gives up only on the latter.
TEST(JournalTest, DigestOfFile) {
  testing::World world;
  PosixFileSystem files;
  world.WriteWork("f", "abc");
  EXPECT_EQ(DigestOfFile(files, world.Work("f")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(DigestOfFile(files, world.Work("missing")), "");
  // There, but it cannot be read: not the same as missing.
  FaultInjectingFileSystem failing(files);
  failing.FailAt(1, FaultInjectingFileSystem::Mode::kOnce);
  EXPECT_EQ(DigestOfFile(failing, world.Work("f")), std::nullopt);
}

// A recovery works on the datafile only while it is the file the journal
// names: by its identity, or by its digest in a journal of an earlier
// version.
TEST(JournalTest, KnowsItsDatafileAgainOnlyAsItWas) {
  testing::World world;
  PosixFileSystem files;
  struct Case {
    const char* what;
    bool byIdentity;
    // Runs between noting the datafile and checking it. An ASSERT_TRUE inside it leaves only the
    // lambda, so the check below still runs.
    std::function<void()> meanwhile;
    bool known;
  };
  const std::string path = world.Work("tkdata.1");
  const std::vector<Case> cases = {
      {"untouched, by identity", true, [] {}, true},
      {"untouched, by digest", false, [] {}, true},
      {"grown, by identity", true, [&] { world.WriteWork("tkdata.1", "datafile and more"); },
       false},
      {"replaced by another file of the same size", true,
       [&] {
         // Eight bytes, like "datafile", so the size alone cannot give the replacement away.
         world.WriteWork("other", "DATAFILE");
         ASSERT_TRUE(files.Rename(world.Work("other"), path));
       },
       false},
      {"other bytes, by digest", false, [&] { world.WriteWork("tkdata.1", "DATAFILE"); }, false},
      {"deleted, by identity", true, [&] { ASSERT_TRUE(files.Remove(path)); }, false},
      {"deleted, by digest", false, [&] { ASSERT_TRUE(files.Remove(path)); }, false},
  };
  for (const Case& c : cases) {
    // Written afresh for each case, as the one before may have changed, replaced or deleted it.
    world.WriteWork("tkdata.1", "datafile");
    Journal journal;
    journal.kind = JournalKind::kImport;
    journal.datafile = path;
    if (c.byIdentity) {
      journal.datafileIdentity = IdentityOf(*files.Stat(path));
    } else {
      journal.datafileDigest = *DigestOfFile(files, path);
    }
    c.meanwhile();
    EXPECT_EQ(DatafileAsJournalled(files, journal), c.known) << c.what;
  }
}

}  // namespace
}  // namespace tavik
