#include "round/exchange_round.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "console/colour_writer.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "datafile/datafile_name.h"
#include "exchange/export_command.h"
#include "exchange/import_command.h"
#include "exchange/import_ledger.h"
#include "exchange/import_passes.h"
#include "hostdata/host_files.h"
#include "hostdata/world_identity.h"
#include "hostdata/world_lock.h"
#include "journal/staging_writer.h"
#include "journal/transaction.h"
#include "platform/name_lookup.h"
#include "platform/temporary_name.h"
#include "platform/working_directory.h"
#include "round/exchange_folder.h"
#include "round/folder_scan.h"
#include "round/hand_export.h"
#include "round/news_count.h"
#include "round/own_datafiles.h"
#include "round/private_copy.h"
#include "round/round_change.h"
#include "round/round_state.h"

namespace tavik {
namespace {

// Fewer free names than this, and the round says so: the folder is filling
// up with datafiles the others have not all taken yet.
constexpr int kFewFreeNames = 100;
// In the own number's entry of the account: the next datafile with the own
// number from another world is an earlier one of this world's own.
constexpr std::string_view kLearnEarlierSelf = "?";
constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;

Outcome Worse(Outcome a, Outcome b) {
  const auto rank = [](Outcome outcome) {
    switch (outcome) {
      case Outcome::kDone:
        return 0;
      case Outcome::kRefused:
        return 1;
      case Outcome::kFailed:
        break;
    }
    return 2;
  };
  return rank(b) > rank(a) ? b : a;
}

// What a step met, and whether the round goes on after it.
struct Step {
  Outcome outcome = Outcome::kDone;
  bool goOn = true;
};

// A line the round shows once its change is made: a datafile's "Imported"
// only when the change is in, one that says why a datafile stays in the
// folder whatever became of it.
struct Note {
  bool onlyWhenImported = false;
  std::function<void()> show;
};

// A datafile of the folder the round takes in, as its private copy holds it.
struct Taken {
  const FolderDatafile* datafile = nullptr;
  RoundImport import;
};

// What the round publishes: the datafile's options, with what they point to.
struct PublishPlan {
  RoundHeader header;
  ExportOptions options;
  LoadedNewsCount count;
};

class Round {
 public:
  Round(ExchangeSession& session, const RoundOptions& options)
      : session_(session),
        console_(session.console),
        options_(options),
        copy_(session.WorkFile(kPrivateCopyFileName)),
        statePath_(session.WorkFile(kRoundStateFileName)),
        countPath_(session.WorkFile(kNewsCountFileName)) {}

  Outcome Run() {
    // The whole round is one change of the world: two rounds at once would
    // pick the same free name, and one's datafile would replace the other's.
    const auto lock = EnterWorld(session_, Interrupted::kFinishFirst);
    if (!lock) return Outcome::kRefused;
    auto scan = ScanFolder(session_.files, options_.folder);
    if (!scan) {
      ShowMessage(console_, "`@The exchange folder " + options_.folder + " cannot be read!");
      return Outcome::kFailed;
    }
    scan_ = std::move(*scan);
    if (Status known = KnowThisWorld(); !known.Ok()) return Fail(known);
    SweepOldTemporaries();
    // A copy that a round ended by a signal or a crash left behind: the
    // recovery done on entering the world has finished or undone any import
    // of it.
    session_.files.Remove(copy_);
    PublishPlan plan;
    const Step planned = PlanPublish(plan);
    if (!planned.goOn) return Worse(planned.outcome, SaveAccount());
    Outcome outcome = Worse(planned.outcome, GatherImports());
    const Step changed = PublishAndImport(plan);
    outcome = Worse(outcome, changed.outcome);
    if (changed.goOn) outcome = Worse(outcome, Prune());
    return Worse(outcome, SaveAccount());
  }

 private:
  Outcome Fail(const Status& failure) {
    ReportFailureOnOwnLine(console_, failure);
    return Outcome::kFailed;
  }

  void Say(std::string_view line) {
    if (!options_.quiet) WriteColourLine(console_, line);
  }

  // Lines that need the user, shown however quiet the round.
  void Tell(const std::vector<std::string>& lines) {
    const ErrorLines error(console_);
    for (const std::string& line : lines) WriteColourLine(console_, line);
  }
  // The same, in their place among the notes of the folder's datafiles.
  void NoteTell(std::vector<std::string> lines) {
    notes_.push_back({false, [this, lines = std::move(lines)] { Tell(lines); }});
  }

  Status KnowThisWorld() {
    // Entering the world claimed it and learnt its identity, unless the
    // working directory could not be told.
    world_ = session_.world;
    if (world_.empty()) {
      EnsuredWorldIdentity identity = EnsureWorldIdentity(session_, CurrentDirectory());
      if (!identity.status.Ok()) return identity.status;
      world_ = std::move(identity.identity.world);
    }
    LoadedRoundState loaded = LoadRoundState(session_.files, statePath_);
    if (!loaded.status.Ok()) return loaded.status;
    account_ = std::move(loaded.state);
    loaded_ = account_;
    return {};
  }

  RoundHeader HeaderFor(const std::string& name) const {
    RoundHeader header;
    header.name = name;
    header.world = world_;
    for (std::size_t player = 0; player < header.seen.size(); ++player) {
      if (static_cast<int>(player) != session_.ownNumber) {
        header.seen[player] = account_.players[player].newest;
        header.seenWorld[player] = account_.players[player].world;
      }
    }
    return header;
  }

  // How the round's datafile is to be written: its name, its header, the
  // news it carries. An export by hand the folder has not seen goes there
  // first, once.
  Step PlanPublish(PublishPlan& plan) {
    const int own = session_.ownNumber;
    const auto newsLines = CountNewsLines(session_.files, session_.HostFile(kNewsFile));
    if (!newsLines) {
      return {
          Fail(Status::Failed(FileOperation::kReading, kNewsFile, session_.files.LastFailure())),
          false};
    }
    plan.count = LoadNewsCount(session_.files, countPath_);
    if (plan.count.state == LoadedNewsCount::State::kUnreadable) {
      return {Fail(Status::Failed(FileOperation::kReading, kNewsCountFileName,
                                  session_.files.LastFailure())),
              false};
    }
    std::size_t carriedNews = 0;
    if (const Step carried = CarryHandExport(plan.count, carriedNews); !carried.goOn) {
      return carried;
    }
    const auto name = NextFreeName(scan_.names, own);
    if (!name) {
      ShowMessage(console_, "`@Every name for your datafiles is taken in " + options_.folder + "!");
      return {Outcome::kFailed, false};
    }
    // What the newest own datafile in the folder said: the same again, with
    // no block and nothing more seen, is nothing new.
    const auto mine = OwnDatafiles(scan_, own, world_);
    const FolderDatafile* newest = mine.empty() ? nullptr : mine.back();
    plan.header = HeaderFor(*name);
    ExportOptions& options = plan.options;
    options.dir = options_.folder;
    options.name = *name;
    options.role = StagedRole::kNewName;
    options.round = &plan.header;
    options.nameAfter = FolderNameAfter();
    options.news = RoundNewsSelection(plan.count, session_.gameDay, *newsLines, carriedNews);
    // What this world has seen goes out with its next datafile; on its own
    // at most once a day, so that worlds that only take from each other do
    // not answer each other's every datafile with one of their own.
    const RoundHeader& header = plan.header;
    const bool seenToTell = newest && newest->header.seen != header.seen &&
                            session_.clock.EpochSeconds() - newest->modified >= kSecondsPerDay;
    options.publish = [newest, &header, seenToTell](bool carriesBlocks, const StatsLines& stats) {
      return carriesBlocks || !newest || !newest->stats || *newest->stats != stats ||
             newest->header.world != header.world || seenToTell;
    };
    return {};
  }

  // The round's datafile published and the datafiles taken imported, in
  // one change; then what it did, and the notes of the datafiles.
  Step PublishAndImport(const PublishPlan& plan) {
    {
      const MutedLines muted(console_);
      const ExportResult begun = BeginExport(session_);
      if (begun.outcome != Outcome::kDone) {
        ShowExportResult(console_, begun);
        return {begun.outcome, false};
      }
    }
    RoundState after = account_;
    std::vector<RoundImport> imports;
    for (const Taken& taken : taken_) {
      imports.push_back(taken.import);
      // Known from now on, with the change that takes it in.
      after.known.push_back({taken.datafile->name, taken.datafile->size, taken.datafile->modified});
      RoundPlayer& sender = after.players[static_cast<std::size_t>(taken.datafile->player)];
      if (sender.world.empty()) sender.world = taken.datafile->header.world;
      sender.newest = taken.datafile->name;
    }
    const RoundChange change{plan.options,       plan.count, countPath_, copy_,
                             std::move(imports), *ledger_,   after,      statePath_};
    // Once the datafile is out, the round says so, whatever signal comes.
    const SignalHold hold(console_);
    RoundChangeResult made;
    {
      const MutedLines muted(console_);
      made = MakeRoundChange(session_, change);
    }
    // The copy goes with the change; a journal that still names it keeps it
    // for the recovery that finishes or undoes the change.
    const JournalRead left = ReadJournal(session_.files, JournalPath(session_));
    if (left.state == JournalState::kNone ||
        (left.state == JournalState::kFound && left.journal.kind == JournalKind::kSent)) {
      session_.files.Remove(copy_);
    }
    if (!made.failure.Ok() && !made.unfinished) {
      if (made.notBegun) {
        ShowMessage(console_, "`@The exchange folder " + options_.folder + " cannot be written!");
        return {Outcome::kFailed, false};
      }
      ReportFailureOnOwnLine(console_, made.failure);
      ShowNotes(false);
      return {Outcome::kFailed, false};
    }
    if (made.published) {
      if (!made.publishedName.empty()) {
        Say("`!Published`8: `7" + made.publishedName);
        scan_.names.push_back(made.publishedName);
        SayWhenNamesRunLow();
      }
    } else {
      Say("`0Nothing new to publish.");
    }
    for (const Status& survived : made.survived) ReportFailureOnOwnLine(console_, survived);
    // What the next start must finish holds the world until then.
    if (made.unfinished) {
      ReportFailureOnOwnLine(console_, made.failure);
      ShowNotes(false);
      return {Outcome::kFailed, false};
    }
    if (made.imported) account_ = std::move(after);
    ShowNotes(made.imported);
    return {made.survived.empty() ? Outcome::kDone : Outcome::kFailed, true};
  }

  void ShowNotes(bool imported) {
    for (const Note& note : notes_) {
      if (!note.onlyWhenImported || imported) note.show();
    }
    notes_.clear();
  }

  // TKDATA.OUT, an export by hand that the folder has not seen, published
  // as a datafile of its own, with the account noting it in the same
  // commit. `carriedNews` is how many of the day's news lines it carried.
  Step CarryHandExport(const LoadedNewsCount& count, std::size_t& carriedNews) {
    const LookedAtHandExport looked = LookAtHandExport(session_, account_.carried);
    if (!looked.status.Ok()) return {Fail(looked.status), false};
    if (!looked.found) return {};
    const HandExport& hand = *looked.found;
    const int own = session_.ownNumber;
    const auto name = NextFreeName(scan_.names, own);
    if (!name) return {};  // said by the publish that follows
    FileSystem& files = session_.files;
    const std::string path = InFolder(options_.folder, *name);
    Journal journal;
    journal.kind = JournalKind::kExport;
    journal.name = std::string(kDatafileName);
    journal.datafile = path;
    Transaction transaction(session_, journal);
    transaction.SetNameAfter(FolderNameAfter());
    auto file = StagingWriter::Begin(files, path, BeforeDigest::kSkip, StagedDigest::kSkip);
    if (!file) {
      return {Fail(Status::Failed(FileOperation::kWriting, *name, files.LastFailure())), false};
    }
    journal.temps.push_back(file->TempPath());
    if (Status begun = transaction.Begin(); !begun.Ok()) return {Fail(begun), false};
    // Of its news, the lines no round has sent or received, when they are
    // today's; those of another day cannot be told apart and stay out.
    const NewsSelection news = hand.newsOfToday
                                   ? RoundNewsSelection(count, session_.gameDay, hand.newsLines)
                                   : NewsSelection::From(hand.newsLines, {});
    TextWriter out(*file);
    const Status copied = CopyHandExport(session_, hand, HeaderFor(*name), news, out);
    const Status unwritten = Status::Failed(FileOperation::kWriting, *name, files.LastFailure());
    const auto staged =
        copied.Ok() && out.Flush() ? file->Stage(StagedRole::kNewName) : std::nullopt;
    RoundState after = account_;
    after.carried.push_back(hand.digest);
    constexpr std::size_t kCarriedKept = 16;
    if (after.carried.size() > kCarriedKept) after.carried.erase(after.carried.begin());
    const auto state = staged ? StageRoundState(files, statePath_, after) : std::nullopt;
    if (!staged || !state) {
      file.reset();
      std::vector<JournalStaged> written;
      if (staged) written.push_back(*staged);
      (void)transaction.Undo(written);
      return {Fail(copied.Ok() ? unwritten : copied), false};
    }
    journal.staged = {*staged, *state};
    if (Status committed = transaction.Commit(); !committed.Ok()) {
      (void)transaction.Undo();
      return {Fail(committed), false};
    }
    const Status placed = transaction.PutStagedInPlace();
    const Status concluded = placed.Ok() ? transaction.Conclude() : placed;
    if (!concluded.Ok()) return {Fail(concluded), false};
    account_ = std::move(after);
    const std::string& published = journal.staged.front().target;
    const std::string shown = NameOf(published);
    scan_.names.push_back(shown);
    Say("`!Published`8: `7" + shown + " (your TKDATA.OUT)");
    if (hand.newsOfToday) carriedNews = hand.newsLines;
    return {};
  }

  // The name a datafile for the folder takes when the one it was meant for
  // was taken after the folder was listed.
  Transaction::NameAfter FolderNameAfter() {
    const int own = session_.ownNumber;
    return [this, own](const std::string& taken) -> std::optional<std::string> {
      const auto next = NameAfter(scan_.names, NameOf(taken), own);
      if (!next) return std::nullopt;
      return InFolder(options_.folder, *next);
    };
  }

  void SayWhenNamesRunLow() {
    int taken = 0;
    for (const std::string& name : scan_.names) {
      if (PublishedIndex(name, session_.ownNumber)) ++taken;
    }
    const int free = kPublishedNames - taken;
    if (free >= kFewFreeNames) return;
    Tell({"`@Only " + IntToText(free) + " names are left for your datafiles in " + options_.folder +
              "!",
          "`0Your oldest are kept until every world has seen them; see tavik status."});
  }

  // Every other participant's datafile not imported yet, in name order:
  // each read once, checked as it is copied into the round's private copy,
  // and taken, or passed over with a note.
  Outcome GatherImports() {
    Outcome outcome = Outcome::kDone;
    // Most datafiles in the folder were imported in earlier rounds: the
    // ledger is read once for them all.
    ledger_.emplace(ImportLedger::Load(session_));
    if (!ledger_->Read().Ok()) return Fail(ledger_->Read());
    std::vector<RefusedDatafile> stillRefused;
    std::vector<KnownDatafile> stillKnown;
    std::set<std::string> takenDigests;
    for (const FolderDatafile& datafile : scan_.datafiles) {
      const std::string& from = datafile.header.world;
      if (!from.empty() && from == world_) continue;  // the own, under any number
      if (datafile.player == session_.ownNumber) {
        if (from.empty() || IsEarlierSelf(from)) continue;
        outcome = Worse(outcome, TellNumberTwice(datafile));
        continue;
      }
      // The world the player's datafiles came from: as the account knows it,
      // or as a datafile taken earlier in this round makes it known.
      const auto player = static_cast<std::size_t>(datafile.player);
      const std::string& known =
          account_.players[player].world.empty() ? learnt_[player] : account_.players[player].world;
      if (!from.empty() && !known.empty() && known != from) {
        outcome = Worse(outcome, TellOtherWorld(datafile, known));
        continue;
      }
      // Named once already, and as it was then: passed over quietly.
      const RefusedDatafile seenAs{datafile.name, datafile.size, datafile.modified};
      if (std::find(account_.refused.begin(), account_.refused.end(), seenAs) !=
          account_.refused.end()) {
        stillRefused.push_back(seenAs);
        continue;
      }
      // Taken in or passed over in an earlier round, and as it was then:
      // not read again.
      if (std::find(account_.known.begin(), account_.known.end(), seenAs) != account_.known.end()) {
        stillKnown.push_back(seenAs);
        continue;
      }
      bool passedOver = false;
      const Step taken = Take(datafile, takenDigests, stillRefused, passedOver);
      if (passedOver) stillKnown.push_back(seenAs);
      outcome = Worse(outcome, taken.outcome);
      if (!taken.goOn) break;
    }
    // What is no longer in the folder as it was refused (or known) is tried
    // again.
    account_.refused = std::move(stillRefused);
    account_.known = std::move(stillKnown);
    if (!taken_.empty() && !copyFile_->Sync()) {
      taken_.clear();
      notes_.push_back(
          {false, [this, failure = Status::Failed(FileOperation::kWriting, kPrivateCopyFileName,
                                                  session_.files.LastFailure())] {
             ReportFailureOnOwnLine(console_, failure);
           }});
      outcome = Outcome::kFailed;
    }
    copyFile_.reset();
    return outcome;
  }

  // Reads the shared datafile once: checked as it is copied, no further
  // than the size the folder listed (a file that grows meanwhile is taken
  // as it stood). The own datafiles under other names, and those imported
  // before, are passed over without a word, and `passedOver` says so.
  Step Take(const FolderDatafile& datafile, std::set<std::string>& takenDigests,
            std::vector<RefusedDatafile>& refused, bool& passedOver) {
    if (!copyFile_) {
      copyFile_ = RoundCopy::Create(session_.files, copy_);
      if (!copyFile_) {
        // One that will not fit the working directory should not keep the
        // datafiles after it from being imported: each is named.
        NoteLeftInFolder(datafile.name,
                         Status::Failed(FileOperation::kWriting, kPrivateCopyFileName,
                                        session_.files.LastFailure()));
        return {Outcome::kFailed, true};
      }
    }
    const std::string shared = InFolder(options_.folder, datafile.name);
    const DatafileCheck check = CheckDatafile(session_, shared, *ledger_, nullptr,
                                              FileStretch{0, datafile.size}, &copyFile_->Lines());
    const FailureDetail detail = session_.files.LastFailure();
    const RefusalReason reason = check.refusal.reason;
    const bool again = takenDigests.contains(check.contentDigest);
    std::optional<FileStretch> stretch;
    if (!check.refusal.Refused() && !again) stretch = copyFile_->Keep();
    if (!stretch && !copyFile_->Drop()) {
      NoteLeftInFolder(datafile.name, Status::Failed(FileOperation::kWriting, kPrivateCopyFileName,
                                                     session_.files.LastFailure()));
      return {Outcome::kFailed, false};
    }
    if (reason == RefusalReason::kOwnDatafile || reason == RefusalReason::kImportedBefore) {
      passedOver = true;
      return {};
    }
    // The same datafile as one taken already: known once that one is in.
    if (again && !check.refusal.Refused()) return {};
    if (reason == RefusalReason::kUnreadable) {
      // A shared file that will not read now may next round.
      NoteLeftInFolder(datafile.name, Status::Failed(FileOperation::kReading, datafile.name, detail)
                                          .Naming(datafile.name, shared));
      return {Outcome::kRefused, true};
    }
    if (check.refusal.Refused()) {
      // What the datafile says is refused for good while it stays so.
      const ImportResult result{Outcome::kRefused, {}, ImportRefusal::kDatafile, check.refusal};
      notes_.push_back({false, [this, name = datafile.name, result] {
                          const MutedLines muted(console_);
                          ShowImportResult(console_, name, result);
                        }});
      NoteLeftInFolder(datafile.name, {});
      refused.push_back({datafile.name, datafile.size, datafile.modified});
      return {Outcome::kRefused, true};
    }
    if (!stretch) {
      // One that will not fit the working directory should not keep the
      // datafiles after it from being imported.
      NoteLeftInFolder(datafile.name, Status::Failed(FileOperation::kWriting, kPrivateCopyFileName,
                                                     session_.files.LastFailure()));
      return {Outcome::kFailed, true};
    }
    takenDigests.insert(check.contentDigest);
    // Its mail for the own number is for this world unless its sender takes
    // that number for another world (two worlds use it).
    const std::string& meant =
        datafile.header.seenWorld[static_cast<std::size_t>(session_.ownNumber)];
    const OwnMail ownMail = meant.empty() || meant == world_ ? OwnMail::kTake : OwnMail::kLeave;
    taken_.push_back({&datafile, {datafile.name, check.sender, *stretch, ownMail}});
    std::string& learnt = learnt_[static_cast<std::size_t>(datafile.player)];
    if (learnt.empty()) learnt = datafile.header.world;
    notes_.push_back({true, [this, &datafile] {
                        Say("`!Imported`8: `7" + datafile.name + " (player " +
                            IntToText(datafile.player) +
                            (datafile.stats ? ", " + (*datafile.stats)[0] : std::string()) + ")");
                      }});
    return {};
  }

  // A datafile left in the folder for the next round: the failure that
  // kept it there, if any, then the line that says so.
  void NoteLeftInFolder(const std::string& name, Status failure) {
    notes_.push_back({false, [this, name, failure = std::move(failure)] {
                        if (!failure.Ok()) ReportFailureOnOwnLine(console_, failure);
                        TellLeftInFolder(name);
                      }});
  }

  // A world the own number's datafiles came from before this one (a move
  // to a new machine), as `tavik forget` with the own number lets the next
  // round learn.
  bool IsEarlierSelf(const std::string& world) {
    std::string& earlier = account_.players[static_cast<std::size_t>(session_.ownNumber)].world;
    if (earlier == kLearnEarlierSelf) earlier = world;
    return earlier == world;
  }

  Outcome TellNumberTwice(const FolderDatafile& datafile) {
    const std::string number = IntToText(session_.ownNumber);
    NoteTell({"`@" + datafile.name + " has your player number " + number +
                  " but comes from another world (" + ShortWorld(datafile.header.world) + ")!",
              "`0Two worlds use player number " + number +
                  ": one of them must take a number nobody has (tavik player --renumber N)."});
    return Outcome::kRefused;
  }

  Outcome TellOtherWorld(const FolderDatafile& datafile, const std::string& known) {
    const std::string number = IntToText(datafile.player);
    NoteTell({"`@" + datafile.name + " comes from world " + ShortWorld(datafile.header.world) +
                  ", but player " + number + " here is world " + ShortWorld(known) + "!",
              "`0Two worlds use player number " + number + ". If player " + number +
                  " moved to a new machine: tavik forget " + number + "."});
    return Outcome::kRefused;
  }

  void TellLeftInFolder(const std::string& name) {
    Tell({"`0Left in the folder for the next round`8: `7" + name});
  }

  // Temporary files of a publish that was cut short. Another participant's
  // Tavik may be writing one of its own in a shared folder at this moment,
  // so only those a day old are surely left over; the own are removed by
  // the recovery of the journal that names them.
  void SweepOldTemporaries() {
    constexpr std::int64_t kDaySeconds = std::int64_t{24} * 60 * 60;
    const std::int64_t now = session_.clock.EpochSeconds();
    for (const std::string& name : scan_.names) {
      if (!IsTemporaryName(name)) continue;
      const std::string path = InFolder(options_.folder, name);
      const auto status = session_.files.Stat(path);
      if (status && now - status->modified >= kDaySeconds) session_.files.Remove(path);
    }
  }

  // The own published datafiles older than --keep DAYS that every other
  // world has seen; never the newest.
  Outcome Prune() {
    std::vector<FolderFile> files;
    const auto mine = OwnDatafiles(scan_, session_.ownNumber, world_);
    files.reserve(mine.size());
    for (const FolderDatafile* datafile : mine)
      files.push_back({datafile->name, datafile->modified});
    Outcome outcome = Outcome::kDone;
    for (const std::string& name : ExpiredPublished(
             files, session_.ownNumber, session_.clock.EpochSeconds(), options_.keepDays)) {
      const auto datafile = std::find_if(mine.begin(), mine.end(),
                                         [&name](const auto* d) { return d->name == name; });
      if (datafile == mine.end() ||
          !SeenByEveryWorld(scan_, session_.ownNumber, world_, **datafile, mine)) {
        continue;
      }
      if (!session_.files.Remove(InFolder(options_.folder, name))) {
        ReportFailureOnOwnLine(console_, Status::Failed(FileOperation::kDeleting, name));
        outcome = Outcome::kFailed;
        continue;
      }
      Say("`0Deleted from the folder`8: `7" + name);
    }
    return outcome;
  }

  // What the imports committed is in the file already; what the round
  // noted besides (the datafiles it refused) is saved at its end.
  Outcome SaveAccount() {
    if (account_ == loaded_) return Outcome::kDone;
    const LoadedRoundState now = LoadRoundState(session_.files, statePath_);
    if (now.status.Ok() && now.state == account_) return Outcome::kDone;
    if (Status written = SaveRoundState(session_.files, statePath_, account_); !written.Ok()) {
      return Fail(written);
    }
    return Outcome::kDone;
  }

  ExchangeSession& session_;
  Console& console_;
  const RoundOptions& options_;
  std::string copy_;       // the round's private copy of the datafiles it imports
  std::string statePath_;  // TAVIKR.DAT
  std::string countPath_;  // TAVIKN.DAT
  std::string world_;      // this world's identity
  RoundState account_;     // the round's account of the folder, as it goes
  RoundState loaded_;      // as it stood when the round began
  FolderScan scan_;
  std::optional<ImportLedger> ledger_;
  std::unique_ptr<RoundCopy> copyFile_;  // while the datafiles are copied
  std::vector<Taken> taken_;
  // The world of each player's first datafile taken this round, for the
  // rest of the round: the account learns it with the change.
  std::array<std::string, kPlayerCount> learnt_;
  std::vector<Note> notes_;
};

}  // namespace

Outcome RunExchangeRound(ExchangeSession& session, const RoundOptions& options) {
  return Round(session, options).Run();
}

Outcome ForgetPlayer(ExchangeSession& session, int player) {
  Console& console = session.console;
  const bool self = player == session.ownNumber;
  const auto lock = EnterWorld(session, Interrupted::kLeave);
  if (!lock) return Outcome::kRefused;
  const std::string path = session.WorkFile(kRoundStateFileName);
  LoadedRoundState loaded = LoadRoundState(session.files, path);
  if (!loaded.status.Ok()) {
    ReportFailureOnOwnLine(console, loaded.status);
    return Outcome::kFailed;
  }
  RoundPlayer& known = loaded.state.players[static_cast<std::size_t>(player)];
  known = self ? RoundPlayer{std::string(kLearnEarlierSelf), known.newest} : RoundPlayer{};
  if (Status saved = SaveRoundState(session.files, path, loaded.state); !saved.Ok()) {
    ReportFailureOnOwnLine(console, saved);
    return Outcome::kFailed;
  }
  WriteColourLine(console, self ? "`0Your datafiles in the folder from another world are taken "
                                  "for your own earlier ones."
                                : "`0The next datafile of player " + IntToText(player) +
                                      " stands for them, from whatever world it comes.");
  return Outcome::kDone;
}

}  // namespace tavik
