// The steps that follow a journal: after its commit, putting the staged
// files in place, writing the records, deleting what was copied, and the
// journal itself; before it, undoing the appends. Each is safe to repeat,
// and none guesses: the game may have run since the journal was written, so
// a file that is no longer as the journal left it is left as it is and
// named.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "exchange/exchange_session.h"
#include "journal/journal.h"
#include "platform/status.h"

namespace tavik {

class JournalSteps {
 public:
  JournalSteps(ExchangeSession& session, const Journal& journal);

  // The first file that was no longer as the journal left it ("BAR.TXT"),
  // or the failed operation that stopped a step.
  const std::string& Changed() const { return changed_; }
  const Status& Failure() const { return failure_; }
  bool Stopped() const { return !changed_.empty() || !failure_.Ok(); }

  // After the commit. A board that changed since it was staged gets its
  // section merged again from the datafile, and the marks are taken anew.
  void PutStagedInPlace();
  // Writes each record that still holds its before-image.
  void WriteRecords();
  // Deletes each copied mail file that still has the size it was copied at.
  void DeleteCopiedMail();
  // Flushes the directories the steps changed, deletes the datafile (when
  // `checkDatafile`, only while it still has its digest) and the journal.
  // After a failed step the journal stays, for the next start to finish.
  void Conclude(bool checkDatafile);

  // Before the commit: cuts each appended file back to its old size and
  // restores its tail, when what is past the old size is exactly a prefix
  // of what the datafile appends; removes the staged files the journal
  // names and `staged`; deletes the journal.
  void Undo(const std::vector<JournalStaged>& staged);

 private:
  // Merges the datafile's section into the target as it now stands and puts
  // it in place, in place of the staged copy; false when it failed.
  bool Remerge(const JournalStaged& entry, bool tempThere);
  // What the steps did must be on disk before the journal that describes
  // it goes: each directory whose names they changed is flushed first.
  bool FlushDirectories();
  void RemoveJournal();
  void Name(const std::string& path);
  void Fail(FileOperation operation, const std::string& path);
  bool DatafileIntact();

  ExchangeSession& session_;
  const Journal& journal_;
  std::string changed_;
  Status failure_;
  std::set<std::string> dirs_;  // directories whose names the steps changed
  std::optional<bool> datafileIntact_;
};

// Flushes the directory of each path, once for each directory, so that
// their names are on disk; the failure names the first file of a directory
// that could not be flushed.
Status FlushDirectoriesOf(FileSystem& files, const std::vector<std::string>& paths);

// Removes every .tavik-XXXXXX file in the working and game directories that
// the journal (when there is one) does not name.
void SweepLeftovers(ExchangeSession& session, const Journal* journal);

// The journal's path in the working directory.
std::string JournalPath(ExchangeSession& session);

}  // namespace tavik
