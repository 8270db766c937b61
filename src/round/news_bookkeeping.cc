#include "round/news_bookkeeping.h"

#include <algorithm>

#include "exchange/news_selection.h"
#include "journal/staging_writer.h"
#include "round/news_count.h"

namespace tavik {

void NewsBookkeeping::BeforeApply(const DatafileCheck& check) {
  const bool carriesNews = std::find(check.sections.begin(), check.sections.end(),
                                     Section::kNews) != check.sections.end();
  before_ =
      carriesNews ? CountNewsLines(session_.files, session_.HostFile(kNewsFile)) : std::nullopt;
}

Status NewsBookkeeping::Stage(std::vector<JournalStaged>& staged) {
  if (!before_) return {};
  const auto after = CountNewsLines(session_.files, session_.HostFile(kNewsFile));
  if (!after) return Status::Failed(FileOperation::kReading, kNewsFile);
  const std::string path = session_.WorkFile(kNewsCountFileName);
  const LoadedNewsCount loaded = LoadNewsCount(session_.files, path);
  // A count that cannot be read cannot be kept in step: the news would go
  // back out with the next round.
  if (loaded.state == LoadedNewsCount::State::kUnreadable) {
    return Status::Failed(FileOperation::kReading, kNewsCountFileName);
  }
  const auto count = CountAfterImport(loaded, session_.gameDay, *before_, *after);
  if (!count) return {};
  auto file = StagingWriter::Begin(session_.files, path);
  auto entry = file && file->Append(NewsCountText(*count)) ? file->Stage(StagedRole::kKeepIfChanged)
                                                           : std::nullopt;
  if (!entry) return Status::Failed(FileOperation::kWriting, kNewsCountFileName);
  staged.push_back(std::move(*entry));
  return {};
}

}  // namespace tavik
