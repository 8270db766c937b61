// A stretch of a file read as a file of its own: the bytes from `offset` for
// `length`, so that several datafiles kept one after another in one file are
// each read as if alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace tavik {

// Where a stretch lies in its file.
struct FileStretch {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

class FileSegment final : public SequentialFile {
 public:
  FileSegment(std::unique_ptr<SequentialFile> base, std::uint64_t offset, std::uint64_t length)
      : base_(std::move(base)), skip_(offset), left_(length) {}

  std::optional<std::size_t> Read(std::span<char> buffer) override {
    if (skip_ > 0 && !SkipToStart()) return std::nullopt;
    if (left_ == 0) return 0;
    const auto n = base_->Read(
        buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left_))));
    if (n) left_ -= *n;
    return n;
  }

 private:
  // Reads past the stretch before, once, at the first read.
  bool SkipToStart() {
    std::array<char, std::size_t{64} * 1024>
        scratch;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    while (skip_ > 0) {
      const auto n = base_->Read(std::span<char>(scratch).first(
          static_cast<std::size_t>(std::min<std::uint64_t>(scratch.size(), skip_))));
      if (!n) return false;
      if (*n == 0) {  // the file is shorter than the stretch says
        skip_ = 0;
        left_ = 0;
        return true;
      }
      skip_ -= *n;
    }
    return true;
  }

  std::unique_ptr<SequentialFile> base_;
  std::uint64_t skip_;
  std::uint64_t left_;
};

// Opens the stretch of `path`, or all of it; nullptr when the file cannot
// be opened.
inline std::unique_ptr<SequentialFile> OpenStretch(FileSystem& files, const std::string& path,
                                                   const std::optional<FileStretch>& stretch) {
  auto file = files.OpenForReading(path);
  if (!file || !stretch) return file;
  return std::make_unique<FileSegment>(std::move(file), stretch->offset, stretch->length);
}

}  // namespace tavik
