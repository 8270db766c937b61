#include "round/exchange_round.h"

#include <algorithm>
#include <vector>

#include "console/colour_writer.h"
#include "console/screen_rhythm.h"
#include "datafile/datafile_reader.h"
#include "exchange/export_command.h"
#include "exchange/import_command.h"
#include "exchange/import_ledger.h"
#include "exchange/import_passes.h"
#include "hostdata/host_files.h"
#include "hostdata/world_lock.h"
#include "journal/staging_writer.h"
#include "journal/transaction.h"
#include "platform/temporary_name.h"
#include "round/exchange_folder.h"
#include "round/news_bookkeeping.h"
#include "round/news_count.h"
#include "round/private_copy.h"
#include "textfile/text_reader.h"

namespace tavik {
namespace {

std::string InFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

std::vector<FolderFile> ListFolder(ExchangeSession& session, const std::string& folder,
                                   const std::vector<std::string>& names) {
  std::vector<FolderFile> files;
  for (const std::string& name : names) {
    if (!IsFolderDatafileName(name)) continue;
    const auto status = session.files.Stat(InFolder(folder, name));
    files.push_back({name, status ? status->modified : 0});
  }
  return files;
}

// Picks up the @STATS lines of a datafile and stops there.
class StatsOnly final : public PassingHandler {
 public:
  bool OnStats(const StatsLines& lines) override {
    stats = lines;
    return false;
  }

  std::optional<StatsLines> stats;
};

std::optional<StatsLines> StatsOf(ExchangeSession& session, const std::string& path) {
  auto reader = TextReader::Open(session.files, path);
  if (!reader) return std::nullopt;
  StatsOnly handler;
  ReadDatafile(*reader, session.ownNumber, handler);
  return handler.stats;
}

class Round {
 public:
  Round(ExchangeSession& session, std::string folder, int keepDays)
      : session_(session),
        console_(session.console),
        folder_(std::move(folder)),
        copy_(session.WorkFile(kPrivateCopyFileName)),
        keepDays_(keepDays) {}

  Outcome Run() {
    // The whole round is one change of the world: two rounds at once would
    // pick the same free name, and one's datafile would replace the other's.
    const auto lock = EnterWorld(session_, Interrupted::kFinishFirst);
    if (!lock) return Outcome::kRefused;
    auto names = session_.files.ListDirectory(folder_);
    if (!names) {
      ShowMessage(console_, "`@The exchange folder " + folder_ + " cannot be read!");
      return Failed();
    }
    // A folder that cannot take the datafile is found before anything changes.
    if (!session_.files.BeginReplace(InFolder(folder_, kDatafileName))) {
      ShowMessage(console_, "`@The exchange folder " + folder_ + " cannot be written!");
      return Failed();
    }
    SweepOldTemporaries(*names);
    // A copy that a round ended by a signal or a crash left behind: the
    // recovery done on entering the world has finished or undone any import
    // of it.
    session_.files.Remove(copy_);
    if (Publish(*names) && ImportAll()) DeleteExpired();
    return outcome_;
  }

 private:
  Outcome Failed() {
    outcome_ = Outcome::kFailed;
    return outcome_;
  }
  void Refused() {
    if (outcome_ == Outcome::kDone) outcome_ = Outcome::kRefused;
  }
  // A failure shown on its own line that the round goes on after: the exit
  // status still has to say that a file operation failed.
  void Survived() { outcome_ = Outcome::kFailed; }

  bool Publish(const std::vector<std::string>& names) {
    const auto name = NextFreeName(names, session_.ownNumber);
    if (!name) {
      ShowMessage(console_, "`@Every name for your datafiles is taken in " + folder_ + "!");
      Failed();
      return false;
    }
    const std::string newsPath = session_.HostFile(kNewsFile);
    const std::string countPath = session_.WorkFile(kNewsCountFileName);
    const auto newsLines = CountNewsLines(session_.files, newsPath);
    const LoadedNewsCount count = LoadNewsCount(session_.files, countPath);
    if (count.state == LoadedNewsCount::State::kUnreadable) {
      ShowMessage(console_,
                  FailureText(Status::Failed(FileOperation::kReading, kNewsCountFileName)));
      Failed();
      return false;
    }

    // What the newest own datafile in the folder said of the own character:
    // the same again with no block is nothing new.
    const auto newest = NewestPublished(ListFolder(session_, folder_, names), session_.ownNumber);
    std::optional<StatsLines> lastStats;
    if (newest) lastStats = StatsOf(session_, InFolder(folder_, newest->name));

    ExportOptions options;
    options.dir = folder_;
    options.name = *name;
    options.news = RoundNewsSelection(count, session_.gameDay, newsLines.value_or(0));
    options.publish = [&lastStats](bool carriesBlocks, const StatsLines& stats) {
      return carriesBlocks || !lastStats || *lastStats != stats;
    };
    // The news count goes in place with the datafile, under its journal: a
    // publish that fails leaves it as it was.
    const std::int16_t today = session_.gameDay;
    options.stageExtra = [this, &countPath, today](std::vector<JournalStaged>& staged,
                                                   std::size_t newsLinesRead) {
      auto file = StagingWriter::Begin(session_.files, countPath);
      const auto entry = file && file->Append(NewsCountText(CountAfterRound(today, newsLinesRead)))
                             ? file->Stage(StagedRole::kKeepIfChanged)
                             : std::nullopt;
      if (!entry) return Status::Failed(FileOperation::kWriting, kNewsCountFileName);
      staged.push_back(*entry);
      return Status();
    };
    ExportedDatafile exported;
    const ExportResult result = RunExport(
        session_, [] { return true; }, options, &exported);
    if (result.outcome != Outcome::kDone) {
      ShowExportResult(console_, result);
      outcome_ = result.outcome;
      return false;
    }
    EndProgress(console_);
    if (!exported.survived.empty()) Survived();
    if (exported.published) {
      WriteColourLine(console_, "`!Published`8: `7" + *name);
      return true;
    }
    WriteColourLine(console_, "`0Nothing new to publish.");
    // An hourly round that finds nothing new leaves the file as it stands.
    const NewsCount sent = CountAfterRound(today, exported.newsLinesRead);
    if (count.state == LoadedNewsCount::State::kRead && count.count == sent) return true;
    if (Status saved = SaveNewsCount(session_.files, countPath, sent); !saved.Ok()) {
      ReportFailureOnOwnLine(console_, saved);
      Survived();
    }
    return true;
  }

  // Every other participant's datafile not imported yet, in name order.
  bool ImportAll() {
    auto names = session_.files.ListDirectory(folder_);
    if (!names) return true;  // read a moment ago: the next round tries again
    std::sort(names->begin(), names->end());
    // Most datafiles in the folder were imported in earlier rounds: the
    // ledger is read once for them all, and again only after an import.
    ImportLedger ledger = ImportLedger::Load(session_);
    for (const std::string& name : *names) {
      if (!IsFolderDatafileName(name) || PublishedIndex(name, session_.ownNumber)) continue;
      const std::string shared = InFolder(folder_, name);
      // The own datafiles under other names, and those imported before, are
      // passed over without a word; the import itself would refuse them.
      const DatafileCheck check = CheckDatafile(session_, shared, ledger);
      if (check.refusal.reason == RefusalReason::kOwnDatafile ||
          check.refusal.reason == RefusalReason::kImportedBefore) {
        continue;
      }
      if (!ImportOne(name, shared)) return false;
      ledger = ImportLedger::Load(session_);
    }
    return true;
  }

  bool ImportOne(const std::string& name, const std::string& shared) {
    // The size the file has now is all of it that is copied, however it
    // grows meanwhile.
    const auto status = session_.files.Stat(shared);
    const Status copied = status ? MakePrivateCopy(session_.files, session_.ownNumber,
                                                   {shared, name, status->size}, copy_)
                                 : Status::Failed(FileOperation::kReading, name);
    if (!copied.Ok()) {
      session_.files.Remove(copy_);
      ReportFailureOnOwnLine(console_, copied);
      // A shared file that will not read now may next round, and one that
      // will not fit the working directory should not keep the datafiles
      // after it from being imported: it is named and passed over.
      ShowLeftInFolder(name);
      if (copied.Operation() == FileOperation::kReading) {
        Refused();
      } else {
        Survived();
      }
      return true;
    }
    NewsBookkeeping news(session_);
    const ImportResult result = RunImport(session_, copy_, &news);
    ShowImportResult(console_, name, result);
    if (result.outcome == Outcome::kDone) {
      return true;
    }
    session_.files.Remove(copy_);
    if (result.outcome == Outcome::kFailed) {
      Failed();
      return false;
    }
    ShowLeftInFolder(name);
    Refused();
    return true;
  }

  void ShowLeftInFolder(const std::string& name) {
    const ErrorLines left(console_);
    WriteColourLine(console_, "`0Left in the folder for the next round`8: `7" + name);
  }

  // Temporary files of a publish that was cut short. Another participant's
  // Tavik may be writing one of its own in a shared folder at this moment,
  // so only those a day old are surely left over.
  void SweepOldTemporaries(const std::vector<std::string>& names) {
    constexpr std::int64_t kDaySeconds = std::int64_t{24} * 60 * 60;
    const std::int64_t now = session_.clock.EpochSeconds();
    for (const std::string& name : names) {
      if (!IsTemporaryName(name)) continue;
      const std::string path = InFolder(folder_, name);
      const auto status = session_.files.Stat(path);
      if (status && now - status->modified >= kDaySeconds) session_.files.Remove(path);
    }
  }

  void DeleteExpired() {
    const auto names = session_.files.ListDirectory(folder_);
    if (!names) return;
    for (const std::string& name :
         ExpiredPublished(ListFolder(session_, folder_, *names), session_.ownNumber,
                          session_.clock.EpochSeconds(), keepDays_)) {
      if (!session_.files.Remove(InFolder(folder_, name))) {
        ReportFailureOnOwnLine(console_, Status::Failed(FileOperation::kDeleting, name));
        Survived();
        continue;
      }
      WriteColourLine(console_, "`0Deleted from the folder`8: `7" + name);
    }
  }

  ExchangeSession& session_;
  Console& console_;
  std::string folder_;
  std::string copy_;  // the private copy of the datafile being imported
  int keepDays_;
  Outcome outcome_ = Outcome::kDone;
};

}  // namespace

Outcome RunExchangeRound(ExchangeSession& session, const std::string& folder, int keepDays) {
  return Round(session, folder, keepDays).Run();
}

}  // namespace tavik
