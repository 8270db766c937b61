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
  const auto count =
      CountAfterImport(LoadNewsCount(session_.files, path), session_.gameDay, *before_, *after);
  if (!count) return {};
  auto file = StagingWriter::Begin(session_.files, path);
  auto entry = file && file->Append(NewsCountText(*count)) ? file->Stage(StagedRole::kKeepIfChanged)
                                                           : std::nullopt;
  if (!entry) return Status::Failed(FileOperation::kWriting, kNewsCountFileName);
  staged.push_back(std::move(*entry));
  return {};
}

}  // namespace tavik
