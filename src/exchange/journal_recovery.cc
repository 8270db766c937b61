#include "exchange/journal_recovery.h"

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "exchange/datafile_replay.h"
#include "exchange/import_ledger.h"
#include "exchange/marks.h"
#include "journal/transaction.h"
#include "platform/temporary_name.h"

namespace tavik {
namespace {

// Ends the progress line and waits for a key: "Done", or "Error" and what
// stopped the transaction. True when nothing is left that holds the world:
// a file that could not be deleted is named, and holds nothing.
bool ShowEnd(Console& console, const Transaction& transaction, const Status& result,
             std::string_view what) {
  if (!result.Ok()) {
    ShowFailure(console, result);
    return false;
  }
  if (!transaction.Changed().empty()) {
    FailProgress(console, "`@Could not " + std::string(what) + ": " +
                              transaction.Changed().front() + " changed!");
    return false;
  }
  if (!transaction.Undeleted().empty()) {
    ShowFailures(console, transaction.Undeleted());
    return true;
  }
  EndProgress(console);
  WaitForKey(console);
  return true;
}

// The directories where the atomic replace may have left temporary files.
std::vector<std::string> LeftoverDirectories(ExchangeSession& session) {
  std::vector<std::string> dirs{"."};
  if (session.HostDirSet()) dirs.push_back(DirectoryOf(session.HostFile(kTemporaryPrefix)));
  return dirs;
}

// Finishes or undoes the change the journal describes, with its screen line.
bool Recover(ExchangeSession& session, Journal& journal) {
  Console& console = session.console;
  DatafileReplay replay(session, journal);
  Transaction transaction(session, journal, &replay, JournalOnDisk::kThisOne);
  const std::string name = UpperFileName(journal.name);
  switch (journal.kind) {
    case JournalKind::kSent:
      // Only the next export tries those deletes again; nothing waits.
      return true;
    case JournalKind::kImport:
      if (journal.committed) {
        ShowProgress(console, "`0Finishing an interrupted import of " + name + "...");
        const Status finished = transaction.Finish(DatafileCheckOnDelete::kDigest);
        return ShowEnd(console, transaction, finished, "finish the interrupted import");
      } else {
        ShowProgress(console, "`0Undoing an interrupted import of " + name + "...");
        const Status undone = transaction.Undo();
        return ShowEnd(console, transaction, undone, "undo the interrupted import");
      }
    case JournalKind::kRound:
      if (journal.committed) {
        ShowProgress(console, "`0Finishing an interrupted exchange round...");
        const Status finished = transaction.Finish(DatafileCheckOnDelete::kDigest);
        return ShowEnd(console, transaction, finished, "finish the interrupted exchange round");
      } else {
        ShowProgress(console, "`0Undoing an interrupted exchange round...");
        const Status undone = transaction.Undo();
        return ShowEnd(console, transaction, undone, "undo the interrupted exchange round");
      }
    case JournalKind::kExport:
      break;
  }
  // An export cut short before its commit has changed nothing: what it
  // wrote goes without a word. (One of an earlier version committed by its
  // datafile's rename: the datafile under its name with its digest says it
  // got that far.)
  const bool renamedBefore =
      !journal.datafileTemp.empty() && DigestOfFile(session.files, journal.datafile) ==
                                           std::optional<std::string>(journal.datafileDigest);
  if (!journal.committed && !renamedBefore) {
    const Status undone = transaction.Undo();
    return undone.Ok() && transaction.Changed().empty();
  }
  ShowProgress(console, "`0Finishing an interrupted export...");
  const Status finished = transaction.Finish();
  return ShowEnd(console, transaction, finished, "finish the interrupted export");
}

// What the readable part of a damaged journal says it was doing.
std::string WhatItWasDoing(const Journal& journal) {
  // Joined by appending: GCC 12 at -O3 sees a false overlap in operator+.
  std::string what;
  switch (journal.kind) {
    case JournalKind::kImport:
      what = journal.name.empty() ? "an import" : "the import of ";
      break;
    case JournalKind::kExport:
      what = journal.name.empty() ? "an export" : "the export of ";
      break;
    case JournalKind::kRound:
      return "an exchange round";
    case JournalKind::kSent:
      return "keeping mail that was sent";
  }
  if (!journal.name.empty()) what.append(UpperFileName(journal.name));
  return what;
}

}  // namespace

Status AbandonDamagedJournal(ExchangeSession& session) {
  FileSystem& files = session.files;
  const std::string path = JournalPath(session);
  JournalRead read = ReadJournal(files, path);
  if (read.state != JournalState::kDamaged) return {};
  Journal& journal = read.journal;
  // What its readable part names is put back where that is sure: appends
  // cut back only to bytes that are exactly the datafile's, staged copies
  // removed. Whatever else the change had done stays, so the datafile is
  // kept from coming in again: a line of it may be lost, none doubled.
  journal.committed = false;
  DatafileReplay replay(session, journal);
  Transaction transaction(session, journal, &replay, JournalOnDisk::kThisOne);
  if (Status undone = transaction.Undo(); !undone.Ok()) return undone;
  // The ledger knows a datafile by the digest of its bytes, as well as by
  // that of its lines: a journal that names the file by its identity has
  // it taken now, while the file is still the one it names. A round's
  // private copy holds the lines of each of its datafiles, whose digests
  // are the ones the ledger keeps.
  std::vector<std::pair<std::int32_t, std::string>> digests;
  if (journal.kind == JournalKind::kImport) {
    std::string digest = journal.datafileDigest;
    if (digest.empty() && DatafileAsJournalled(files, journal)) {
      digest = DigestOfFile(files, journal.datafile).value_or(std::string());
    }
    if (!digest.empty()) digests.emplace_back(journal.sender, std::move(digest));
  } else if (journal.kind == JournalKind::kRound && DatafileAsJournalled(files, journal)) {
    for (const JournalPart& part : journal.parts) {
      auto digest = DigestOfStretch(files, journal.datafile, FileStretch{part.offset, part.length});
      if (digest && !digest->empty()) digests.emplace_back(part.sender, std::move(*digest));
    }
  }
  if (!digests.empty()) {
    ImportLedger ledger = ImportLedger::Load(session);
    if (!ledger.Read().Ok()) return ledger.Read();
    bool noted = false;
    for (const auto& [sender, digest] : digests) {
      if (ledger.Holds(digest)) continue;
      ledger.Note(session, sender, digest, "", "");
      noted = true;
    }
    if (noted) {
      auto line = ledger.StageNoted(session);
      if (!line || !files.Rename(line->tempPath, line->target) ||
          !files.SyncDirectory(DirectoryOf(line->target))) {
        return Status::Failed(FileOperation::kWriting, kLedgerFileName);
      }
    }
  }
  // Mail an export carried, as far as the journal names it, is never sent
  // again while it stays as it was.
  std::vector<JournalMail> sent = journal.sent;
  if (journal.kind == JournalKind::kExport || journal.kind == JournalKind::kRound) {
    sent.insert(sent.end(), journal.mail.begin(), journal.mail.end());
  }
  if (!sent.empty()) {
    Journal left;
    left.kind = JournalKind::kSent;
    left.sent = sent;
    left.committed = true;
    return WriteWholeJournal(files, path, left);
  }
  if (!files.Remove(path) && files.Stat(path)) {
    return Status::Failed(FileOperation::kDeleting, kJournalFileName);
  }
  return {};
}

bool ExchangeSession::RecoverInterrupted() {
  if (!tavik::RecoverInterrupted(*this)) return false;
  // What another Tavik (or the recovery just now) left in the marks file is
  // where this command starts from.
  const Status followed = FollowMarksFile(*this);
  if (!followed.Ok()) ShowFailureMessage(console, followed);
  return followed.Ok();
}

bool RecoverInterrupted(ExchangeSession& session) {
  Console& console = session.console;
  JournalRead read = ReadJournal(session.files, JournalPath(session));
  if (read.state == JournalState::kDamaged) {
    {
      const ErrorLines error(console);
      WriteColourLine(console, "`@The journal TAVIKJ.DAT is damaged!");
      WriteColourLine(console, "`0It was " + WhatItWasDoing(read.journal) +
                                   ". To go on without doubling a line:");
      WriteColourLine(console, "`0tavik abandon (see man tavik).");
    }
    WaitForKey(console);
    return false;
  }
  bool done = true;
  if (read.state == JournalState::kFound) {
    const SignalHold hold(console);
    done = Recover(session, read.journal);
  }
  // What a journal that is still there names is kept for the next
  // recovery; nothing rewrites it but a finish, which names no temporary.
  const bool kept = read.state == JournalState::kFound && session.files.Stat(JournalPath(session));
  SweepLeftovers(session.files, LeftoverDirectories(session), kept ? &read.journal : nullptr);
  return done;
}

}  // namespace tavik
