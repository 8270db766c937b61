#include "round/news_bookkeeping.h"

#include <algorithm>

#include "exchange/news_selection.h"
#include "journal/staging_writer.h"
#include "round/news_count.h"

namespace tavik {

Status NewsBookkeeping::Stage(std::vector<JournalStaged>& staged, const AppliedDatafile& applied) {
  // Only a datafile that carries news changes the news file. Its lines are
  // the file's last: those before them are all that is counted again.
  if (applied.newsLines == 0) return {};
  const auto after = CountNewsLines(session_.files, session_.HostFile(kNewsFile));
  if (!after) return Status::Failed(FileOperation::kReading, kNewsFile);
  // A file that held fewer than its header lines gave some of the
  // datafile's lines to the header.
  const std::size_t before = *after - std::min(*after, applied.newsLines);
  const std::string path = session_.WorkFile(kNewsCountFileName);
  const LoadedNewsCount loaded = LoadNewsCount(session_.files, path);
  // A count that cannot be read cannot be kept in step: the news would go
  // back out with the next round.
  if (loaded.state == LoadedNewsCount::State::kUnreadable) {
    return Status::Failed(FileOperation::kReading, kNewsCountFileName);
  }
  const auto count = CountAfterImport(loaded, session_.gameDay, before, *after);
  if (!count) return {};
  auto file = StagingWriter::Begin(session_.files, path);
  auto entry = file && file->Append(NewsCountText(*count)) ? file->Stage(StagedRole::kKeepIfChanged)
                                                           : std::nullopt;
  if (!entry) return Status::Failed(FileOperation::kWriting, kNewsCountFileName);
  staged.push_back(std::move(*entry));
  return {};
}

}  // namespace tavik
