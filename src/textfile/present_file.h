// Opening a state or host file that may be missing. Only a missing file is
// missing: one that is there but cannot be opened (no read permission, an
// I/O error) is a failure to read it, so that it is never taken for missing
// and written over with defaults or with lines taken from nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/status.h"
#include "textfile/text_reader.h"

namespace tavik {

template <typename File>
struct PresentFile {
  // Failed ("reading NAME") when the file is there but cannot be opened.
  Status status;
  // The open file; null when the file is missing or on a failure.
  std::unique_ptr<File> file;
};

// `name` is the file as messages name it.
PresentFile<SequentialFile> OpenIfPresent(FileSystem& files, const std::string& path,
                                          std::string_view name);
PresentFile<TextReader> OpenTextIfPresent(FileSystem& files, const std::string& path,
                                          std::string_view name);

// What loading a state file found: its content (Ok), nothing because it is
// missing (Ok and `missing`: the caller's defaults hold), or a failure.
struct StateLoad {
  Status status;
  bool missing = false;
  // The content was read.
  bool Ok() const { return status.Ok() && !missing; }
};

// A small state file of Tavik's own read whole. `missing` when there is
// none; a failure when it is there but cannot be read; no text, with `status`
// fine, when it holds more than `longest` bytes (which is damage too).
struct WholeFile {
  Status status;
  bool missing = false;
  std::optional<std::string> text;
};
WholeFile ReadWholeFile(FileSystem& files, const std::string& path, std::string_view name,
                        std::size_t longest);

}  // namespace tavik
