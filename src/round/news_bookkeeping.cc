#include "round/news_bookkeeping.h"

#include "round/news_count.h"

namespace tavik {

Status NewsBookkeeping::Stage(std::vector<JournalStaged>& staged, const AppliedDatafile& applied) {
  // Only a datafile that carries news changes the news file; its lines are
  // the file's last.
  if (applied.newsLines == 0) return {};
  if (!applied.newsFileLines) return Status::Failed(FileOperation::kReading, kNewsFile);
  const AppendedNews news = AppendedNewsLines(*applied.newsFileLines, applied.newsLines);
  const std::string path = session_.WorkFile(kNewsCountFileName);
  const LoadedNewsCount loaded = LoadNewsCount(session_.files, path);
  // A count that cannot be read cannot be kept in step: the news would go
  // back out with the next round.
  if (loaded.state == LoadedNewsCount::State::kUnreadable) {
    return Status::Failed(FileOperation::kReading, kNewsCountFileName);
  }
  const auto count = CountAfterImport(loaded, session_.gameDay, news.before, news.after);
  if (!count) return {};
  auto entry = StageNewsCount(session_.files, path, *count);
  if (!entry) return Status::Failed(FileOperation::kWriting, kNewsCountFileName);
  staged.push_back(std::move(*entry));
  return {};
}

}  // namespace tavik
