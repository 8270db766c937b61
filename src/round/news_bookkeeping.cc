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

std::optional<JournalStaged> NewsBookkeeping::Stage() {
  if (!before_) return std::nullopt;
  const auto after = CountNewsLines(session_.files, session_.HostFile(kNewsFile));
  if (!after) return std::nullopt;
  const std::string path = session_.WorkFile(kNewsCountFileName);
  const auto count =
      CountAfterImport(LoadNewsCount(session_.files, path), session_.gameDay, *before_, *after);
  if (!count) return std::nullopt;
  auto file = StagingWriter::Begin(session_.files, path);
  if (!file || !file->Append(NewsCountText(*count))) return std::nullopt;
  return file->Stage(StagedRole::kKeepIfChanged);
}

}  // namespace tavik
