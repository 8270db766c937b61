#include "round/round_change.h"

#include <utility>

#include "exchange/datafile_replay.h"
#include "exchange/import_command.h"
#include "exchange/marks.h"
#include "exchange/shared_files.h"
#include "hostdata/host_files.h"
#include "journal/transaction.h"

namespace tavik {
namespace {

// The news lines the imports appended, and the lines the news file then
// holds (nullopt: it could not be read).
struct ImportedNews {
  std::size_t lines = 0;
  std::optional<std::size_t> fileLines;
};

// The news count once the round's datafile is out and its imports are in:
// the news lines the publish read were sent, and those the imports appended
// came by import. nullopt when it cannot be kept (the news file cannot be
// counted).
std::optional<NewsCount> NewsCountAfter(ExchangeSession& session, std::size_t newsLinesRead,
                                        const ImportedNews& imported) {
  NewsCount count = CountAfterRound(session.gameDay, newsLinesRead);
  if (imported.lines == 0) return count;
  if (!imported.fileLines) return std::nullopt;
  const AppendedNews news = AppendedNewsLines(*imported.fileLines, imported.lines);
  const LoadedNewsCount sent{LoadedNewsCount::State::kRead, count};
  return CountAfterImport(sent, session.gameDay, news.before, news.after).value_or(count);
}

class Change {
 public:
  Change(ExchangeSession& session, const RoundChange& change)
      : session_(session),
        files_(session.files),
        change_(change),
        replay_(session, journal_),
        transaction_(session, journal_, &replay_),
        marksFound_(session.marks),
        slotsFound_(session.peerSlots) {
    journal_.kind = JournalKind::kRound;
    journal_.name = std::string(kPrivateCopyFileName);
    // Only a round that imports has a private copy to delete.
    if (!change.imports.empty()) journal_.datafile = change.copyPath;
    transaction_.SetNameAfter(change.publish.nameAfter);
  }

  RoundChangeResult Make() {
    if (!change_.imports.empty()) {
      const auto copy = files_.Stat(change_.copyPath);
      if (!copy) {
        return Abandon(
            Status::Failed(FileOperation::kReading, kPrivateCopyFileName, files_.LastFailure()));
      }
      journal_.datafileIdentity = IdentityOf(*copy);
      for (const RoundImport& import : change_.imports) {
        journal_.parts.push_back(
            {import.name, import.sender, import.stretch.offset, import.stretch.length});
      }
    }
    // The first part names the datafile's temporary name in the folder, the
    // files the imports append to and the datafiles they read, before the
    // first byte of any of them is written.
    const auto begin = [this] {
      if (!change_.imports.empty()) {
        if (Status noted = NoteAppendedFiles(session_, OwnMail::kTake, journal_, unwritable_);
            !noted.Ok()) {
          return noted;
        }
      }
      return transaction_.Begin();
    };
    const ExportStage stage = StageExport(session_, change_.publish, journal_, begin);
    result_.notBegun = stage.notBegun;
    if (!stage.failure.Ok()) {
      result_.exportFailed = true;
      return Abandon(stage.failure);
    }
    result_.published = stage.published;
    if (!stage.published && change_.imports.empty()) return NothingNew(stage);

    ImportedNews news;
    if (!change_.imports.empty()) {
      if (Status imported = ApplyImports(news); !imported.Ok()) {
        return Abandon(imported);
      }
    }
    auto marks = StageMarks(session_);
    if (!marks) return Abandon(Unwritten(kMarksFileName));
    journal_.staged.push_back(std::move(*marks));
    const auto count = NewsCountAfter(session_, stage.newsLinesRead, news);
    if (!count) return Abandon(Status::Failed(FileOperation::kReading, kNewsFile));
    if (!NewsCountAsItIs(*count)) {
      auto staged = StageNewsCount(files_, change_.newsCountPath, *count);
      if (!staged) return Abandon(Unwritten(kNewsCountFileName));
      journal_.staged.push_back(std::move(*staged));
    }
    if (!change_.imports.empty()) {
      auto account = StageRoundState(files_, change_.accountPath, change_.accountAfter);
      if (!account) return Abandon(Unwritten(kRoundStateFileName));
      journal_.staged.push_back(std::move(*account));
    }
    // The imports' appended lines were flushing while the rest was staged.
    if (Status flushed = appended_.Flush(files_); !flushed.Ok()) {
      return Abandon(unwritable_.Explain(flushed));
    }
    // The commit: once the journal says so on disk, the round's datafile is
    // out and every imported line is in, whatever stops the steps after it.
    if (Status committed = transaction_.Commit(); !committed.Ok()) return Abandon(committed);
    return FinishCommitted();
  }

 private:
  Status Unwritten(std::string_view name) const {
    return Status::Failed(FileOperation::kWriting, name, files_.LastFailure());
  }

  // The datafiles read from the private copy and applied through one sink
  // per file; the marks taken as they then stand, the ledger noting each
  // datafile, the records of their senders and of the own player.
  Status ApplyImports(ImportedNews& news) {
    std::vector<ImportPart> parts;
    parts.reserve(change_.imports.size());
    for (const RoundImport& import : change_.imports) {
      parts.push_back({import.stretch, import.ownMail, {}, {}});
    }
    ChangeGate gate;
    gate.beforeFirstChange = [](std::int32_t) { return Status(); };  // the journal has begun
    gate.mayAppend = [this](const std::string& name) { return unwritable_.Allows(name); };
    ImportedBatch batch =
        CheckAndApplyDatafiles(session_, change_.copyPath, parts, change_.ledger, gate);
    AppliedDatafile& applied = batch.applied;
    extraStaged_ = applied.staged;
    if (!applied.failure.Ok()) return unwritable_.Explain(applied.failure);
    appended_ = std::move(applied.appended);
    // Each was checked as it was copied: one the copy no longer holds whole
    // means the copy changed.
    for (const ImportPart& part : parts) {
      if (part.check.refusal.Refused()) {
        return Status::Failed(FileOperation::kReading, kPrivateCopyFileName);
      }
    }
    news = {applied.newsLines, applied.newsFileLines};
    const LastTwoLines* gardenEnd = applied.gardenLines > 2 ? &applied.gardenEnd : nullptr;
    if (Status taken = TakeMarks(session_, gardenEnd, &applied.staged); !taken.Ok()) return taken;
    journal_.staged.insert(journal_.staged.end(), applied.staged.begin(), applied.staged.end());
    extraStaged_.clear();
    std::vector<ImportedFrom> from;
    from.reserve(parts.size());
    for (const ImportPart& part : parts) {
      const DatafileCheck& check = part.check;
      change_.ledger.Note(session_, check.sender, check.contentDigest, check.time, check.date);
      from.push_back({check.sender, part.tally});
    }
    auto ledgerLines = change_.ledger.StageNoted(session_);
    if (!ledgerLines) return Unwritten(kLedgerFileName);
    journal_.staged.push_back(std::move(*ledgerLines));
    return NoteRecords(session_, from, journal_);
  }

  bool NewsCountAsItIs(const NewsCount& count) const {
    return change_.newsCount.state == LoadedNewsCount::State::kRead &&
           change_.newsCount.count == count;
  }

  // Nothing to publish and nothing to import: the journal goes again, and
  // the marks and the news count are saved where they changed.
  RoundChangeResult NothingNew(const ExportStage& stage) {
    (void)transaction_.Undo();
    if (session_.marks != marksFound_) {
      if (Status saved = SaveMarks(session_); !saved.Ok()) result_.survived.push_back(saved);
    }
    // An hourly round that finds nothing new leaves the file as it stands.
    const NewsCount sent = CountAfterRound(session_.gameDay, stage.newsLinesRead);
    if (!NewsCountAsItIs(sent)) {
      if (Status saved = SaveNewsCount(files_, change_.newsCountPath, sent); !saved.Ok()) {
        result_.survived.push_back(saved);
      }
    }
    return result_;
  }

  RoundChangeResult FinishCommitted() {
    result_.imported = !change_.imports.empty();
    if (Status placed = transaction_.PutStagedInPlace(); !placed.Ok()) {
      return Unfinished(placed);
    }
    for (const JournalStaged& entry : journal_.staged) {
      if (entry.role == StagedRole::kNewName) result_.publishedName = NameOf(entry.target);
    }
    if (Status records = transaction_.WriteRecords(); !records.Ok()) return Unfinished(records);
    // A file that could not be told as it was staged (a record that would
    // not read) is the next start's to finish: the journal stays.
    if (!transaction_.Changed().empty()) {
      return Unfinished(Status::Failed(FileOperation::kWriting, transaction_.Changed().front()));
    }
    transaction_.DeleteCopies();
    // A mail file the game added to since it was copied stays whole.
    for (const std::string& changed : transaction_.Changed()) {
      result_.survived.push_back(Status::Failed(FileOperation::kDeleting, changed));
    }
    for (const Status& undeleted : transaction_.Undeleted()) result_.survived.push_back(undeleted);
    if (Status concluded = transaction_.Conclude(); !concluded.Ok()) return Unfinished(concluded);
    return result_;
  }

  RoundChangeResult Unfinished(Status failure) {
    result_.unfinished = true;
    result_.failure = std::move(failure);
    return result_;
  }

  RoundChangeResult Abandon(Status failure) {
    (void)transaction_.Undo(extraStaged_);
    session_.marks = marksFound_;
    session_.peerSlots = slotsFound_;
    result_.published = false;
    result_.failure = std::move(failure);
    return result_;
  }

  ExchangeSession& session_;
  FileSystem& files_;
  const RoundChange& change_;
  Journal journal_;
  DatafileReplay replay_;
  Transaction transaction_;
  HighWaterMarks marksFound_;
  PeerSlots slotsFound_;
  UnwritableFiles unwritable_;
  std::vector<JournalStaged> extraStaged_;  // staged by the imports, not yet in the journal
  AppendedFiles appended_;                  // the imports' files, flushing
  RoundChangeResult result_;
};

}  // namespace

RoundChangeResult MakeRoundChange(ExchangeSession& session, const RoundChange& change) {
  return Change(session, change).Make();
}

}  // namespace tavik
