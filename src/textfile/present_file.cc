/*
 * Opens and reads files that may be absent, keeping absence apart from failure. OpenIfPresent
 * makes that distinction, and the other two functions build on it.
 */
#include "textfile/present_file.h"

namespace tavik {

PresentFile<SequentialFile> OpenIfPresent(FileSystem& files, const std::string& path,
                                          std::string_view name) {
  auto file = files.OpenForReading(path);
  // A null file with an Ok status is how callers see a missing file.
  if (file || files.Missing(path)) return {Status(), std::move(file)};
  return {Status::Failed(FileOperation::kReading, name, files.LastFailure()), nullptr};
}

PresentFile<TextReader> OpenTextIfPresent(FileSystem& files, const std::string& path,
                                          std::string_view name) {
  PresentFile<SequentialFile> opened = OpenIfPresent(files, path, name);
  if (!opened.file) return {std::move(opened.status), nullptr};
  return {Status(), std::make_unique<TextReader>(std::move(opened.file))};
}

WholeFile ReadWholeFile(FileSystem& files, const std::string& path, std::string_view name,
                        std::size_t longest) {
  PresentFile<SequentialFile> opened = OpenIfPresent(files, path, name);
  // The file is null on a failure as well, so the status has to be looked at before null can mean
  // missing.
  if (!opened.status.Ok()) return {std::move(opened.status), false, std::nullopt};
  if (!opened.file) return {Status(), true, std::nullopt};
  std::string text;
  const auto keep = [&text, longest](std::string_view piece) {
    text.append(piece);
    // The piece is added before the check, so a text of exactly `longest` bytes passes, while
    // pieces of 6 and 6 against 10 stop at 12.
    return text.size() <= longest;
  };
  switch (ReadEveryPiece(*opened.file, keep)) {
    case PiecesRead::kToTheEnd:
      return {Status(), false, std::move(text)};
    case PiecesRead::kReadFailed:
      return {Status::Failed(FileOperation::kReading, name, files.LastFailure()), false,
              std::nullopt};
    case PiecesRead::kStopped:
      break;
  }
  // Too long: neither missing nor failed, only without text.
  return {Status(), false, std::nullopt};
}

}  // namespace tavik
