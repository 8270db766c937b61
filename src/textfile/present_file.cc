#include "textfile/present_file.h"

namespace tavik {

PresentFile<SequentialFile> OpenIfPresent(FileSystem& files, const std::string& path,
                                          std::string_view name) {
  auto file = files.OpenForReading(path);
  if (file || files.Missing(path)) return {Status(), std::move(file)};
  return {Status::Failed(FileOperation::kReading, name, files.LastFailure()), nullptr};
}

PresentFile<TextReader> OpenTextIfPresent(FileSystem& files, const std::string& path,
                                          std::string_view name) {
  PresentFile<SequentialFile> opened = OpenIfPresent(files, path, name);
  if (!opened.file) return {std::move(opened.status), nullptr};
  return {Status(), std::make_unique<TextReader>(std::move(opened.file))};
}

}  // namespace tavik
