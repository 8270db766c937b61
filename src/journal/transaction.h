// One change to the world, made whole or not at all: the files appended to
// in place, the files staged to replace others, the records written in
// place and the files deleted once the change is durable, all described by
// one Journal value. The caller builds the change (it appends, stages and
// fills the value); the transaction writes the journal, flushes each
// directory once, commits, and finishes or undoes. Recovery at the next
// start is the same code run from the journal that was read back.
//
// Every step is safe to repeat and none guesses: the game may have run
// between a cut-short run and its recovery, so a file that is no longer as
// the journal left it is left as it is and named.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostdata/host_session.h"
#include "journal/journal.h"
#include "platform/status.h"

namespace tavik {

// What only the layer that made a change can do again from its datafile.
class ChangeSource {
 public:
  virtual ~ChangeSource() = default;
  // Writes, for each file the datafile appends to, the bytes it appends into
  // the sink that `sinkFor` gives for the file's path (nullptr: none wanted).
  virtual Status ReplayAppends(
      const std::function<ByteSink*(const std::string& path)>& sinkFor) = 0;
  // Merges the datafile's section `section` into its file as it now stands
  // and stages the result; returns its temporary path.
  virtual Status Remerge(const std::string& section, std::string& tempPath) = 0;
  // After files were merged again: what follows from them (the marks).
  virtual Status AfterRemerge() = 0;
};

// Where a datafile whose import was committed stands: deleted only while it
// is still the file that was imported, which only a recovery must check.
enum class DatafileCheckOnDelete { kNone, kDigest };

// Whether the journal file holds the change already: a recovery works from
// the journal it read back.
enum class JournalOnDisk { kNotYet, kThisOne };

class Transaction {
 public:
  // `journal` is the change, filled by the caller as it goes; `source` is
  // needed to undo appends and to merge a board again.
  Transaction(HostSession& session, Journal& journal, ChangeSource* source = nullptr,
              JournalOnDisk onDisk = JournalOnDisk::kNotYet);

  // The name a kNewName file takes when `taken` has been taken meanwhile;
  // nullopt when there is none left. Without it, such a file stays unplaced.
  using NameAfter = std::function<std::optional<std::string>(const std::string& taken)>;
  void SetNameAfter(NameAfter nameAfter) { nameAfter_ = std::move(nameAfter); }

  // Before the first byte is changed in place, or written where no sweep
  // looks: writes the first part. A change that alters nothing in place
  // need not begin.
  Status Begin();
  // Begin, but with the first part's flush left running: the caller may
  // read, check and stage meanwhile, but changes nothing in place before
  // AwaitBegun has said the first part is on disk.
  Status BeginInBackground();
  // Waits for the flush BeginInBackground started and puts the first part
  // in place, which makes the change begun; done at once when it is.
  Status AwaitBegun();
  // Flushes the directories that hold created and staged files, each once,
  // then writes the commit: appended to the first part, or, without Begin,
  // the whole journal at once. Once it returns done, the change is finished,
  // never undone.
  Status Commit();

  // The steps after the commit, in order.
  // Renames each staged file over its target. A board that changed since it
  // was staged gets its section merged again. A kNewName entry's target is
  // set to the name it took.
  Status PutStagedInPlace();
  // Writes each record that still holds its before-image.
  Status WriteRecords();
  // Flushes the directories of the files put in place, then deletes the
  // import's datafile and each mail file that still has the size it was
  // copied at. A delete that fails is named in Undeleted() and holds
  // nothing: an import's datafile stays (the ledger refuses it), mail stays
  // in a "sent" journal for the next export to leave out and delete.
  void DeleteCopies(DatafileCheckOnDelete check = DatafileCheckOnDelete::kNone);
  // Flushes the directories the steps changed since, then removes the journal (or
  // leaves only the mail that could not be deleted). After a failed step the
  // journal stays, for the next start to finish.
  Status Conclude();
  // All four: the whole finish, as recovery and the export run it.
  Status Finish(DatafileCheckOnDelete check = DatafileCheckOnDelete::kNone);

  // Before the commit, or instead of it: cuts each appended file back to its
  // old size and restores its tail (only where what is past the old size is
  // exactly what the datafile appends), removes the staged files (those the
  // journal names and `alsoStaged`), and removes the journal.
  Status Undo(const std::vector<JournalStaged>& alsoStaged = {});

  // The files that were no longer as the journal left them, by upper-case
  // name, each once, in the order met.
  const std::vector<std::string>& Changed() const { return changed_; }
  // The files that could not be deleted after the commit, each once.
  const std::vector<Status>& Undeleted() const { return undeleted_; }

 private:
  Status Remerge(const JournalStaged& entry, bool tempThere);
  Status PlaceUnderFreeName(JournalStaged& entry);
  bool DatafileIntact();
  void Name(const std::string& path);
  Status Fail(FileOperation operation, const std::string& path);
  Status FlushChangedDirectories();
  Status RemoveJournal();

  HostSession& session_;
  Journal& journal_;
  ChangeSource* source_;
  NameAfter nameAfter_;
  std::string journalPath_;
  bool begun_;  // the journal file holds this change
  // The first part, flushing under its temporary name, until AwaitBegun.
  std::optional<ReplacementFile::Staged> startStaged_;
  bool pending_ = false;  // it holds another change, not finished yet
  Status failure_;        // the step that stopped; the journal stays
  std::vector<std::string> changed_;
  std::vector<Status> undeleted_;
  std::vector<JournalMail> unsentDeletes_;  // mail left for a "sent" journal
  std::set<std::string> dirs_;              // directories whose names the steps changed
  std::optional<bool> datafileIntact_;
};

// Flushes the directory of each path, once for each directory, so that
// their names are on disk; the failure names the first file of a directory
// that could not be flushed.
Status FlushDirectoriesOf(FileSystem& files, const std::vector<std::string>& paths);

// Removes every temporary file of the atomic replace in `dirs` that the
// journal (when there is one) does not name.
void SweepLeftovers(FileSystem& files, const std::vector<std::string>& dirs,
                    const Journal* journal);

// The journal's path in the working directory.
std::string JournalPath(const HostSession& session);

}  // namespace tavik
