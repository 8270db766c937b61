#include "exchange/journal_recovery.h"

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "exchange/journal_steps.h"
#include "exchange/marks.h"

namespace tavik {
namespace {

// Ends the progress line and waits for a key: "Done", or "Error" and what
// stopped the step. True when it was done.
bool ShowEnd(Console& console, const JournalSteps& steps, std::string_view what) {
  if (!steps.Stopped()) {
    WriteColourLine(console, "Done");
    WaitForKey(console);
    return true;
  }
  if (!steps.Changed().empty()) {
    FailProgress(console,
                 "`@Could not " + std::string(what) + ": " + steps.Changed() + " changed!");
  } else {
    ShowFailure(console, steps.Failure());
  }
  return false;
}

}  // namespace

bool ExchangeSession::RecoverInterrupted() {
  if (!tavik::RecoverInterrupted(*this)) return false;
  // What another Tavik (or the recovery just now) left in the marks file is
  // where this command starts from.
  const Status followed = FollowMarksFile(*this);
  if (!followed.Ok()) ShowMessage(console, FailureText(followed));
  return followed.Ok();
}

bool RecoverInterrupted(ExchangeSession& session) {
  Console& console = session.console;
  const JournalRead read = ReadJournal(session.files, JournalPath(session));
  if (read.state == JournalState::kDamaged) {
    WriteColourLine(console, "`@The journal TAVIKJ.DAT is damaged!");
    WaitForKey(console);
    return false;
  }
  bool done = true;
  if (read.state == JournalState::kFound) {
    const Journal& journal = read.journal;
    const SignalHold hold(console);
    JournalSteps steps(session, journal);
    const std::string name = UpperText(journal.name);
    if (journal.kind == JournalKind::kImport && journal.committed) {
      ShowProgress(console, "`0Finishing an interrupted import of " + name + "...");
      steps.PutStagedInPlace();
      if (steps.Failure().Ok()) steps.WriteRecords();
      steps.Conclude(true);
      done = ShowEnd(console, steps, "finish the interrupted import");
    } else if (journal.kind == JournalKind::kImport) {
      ShowProgress(console, "`0Undoing an interrupted import of " + name + "...");
      steps.Undo({});
      done = ShowEnd(console, steps, "undo the interrupted import");
    } else if (DigestOfFile(session.files, journal.datafile) != journal.datafileDigest) {
      // The new datafile never took its name (on disk): nothing has changed.
      steps.Undo({});
      done = !steps.Stopped();
    } else {
      ShowProgress(console, "`0Finishing an interrupted export...");
      steps.PutStagedInPlace();
      if (steps.Failure().Ok()) steps.DeleteCopiedMail();
      steps.Conclude(false);
      done = ShowEnd(console, steps, "finish the interrupted export");
    }
  }
  // What a journal the steps could not remove still names is kept for the
  // next recovery; nothing rewrites it, so it is the one read above.
  const bool kept = read.state == JournalState::kFound && session.files.Stat(JournalPath(session));
  SweepLeftovers(session, kept ? &read.journal : nullptr);
  return done;
}

}  // namespace tavik
