#include "textfile/text_appender.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "textfile/text_rules.h"

namespace tavik {
namespace {

constexpr std::uint64_t kEndMarkWindow = 128;
// Below this, the text before is read on the caller's thread: a thread
// costs more than reading a few hundred kilobytes.
constexpr std::uint64_t kTextBeforeOnAWorker = std::uint64_t{1} << 20;

}  // namespace

std::optional<AppendPoint> FindAppendPoint(RandomAccessFile& file) {
  const auto size = file.Size();
  if (!size) return std::nullopt;
  const std::uint64_t windowStart = *size - std::min(*size, kEndMarkWindow);
  std::string tail(static_cast<std::size_t>(*size - windowStart), '\0');
  const auto read = file.ReadAt(windowStart, std::span<char>(tail.data(), tail.size()));
  if (!read || *read != tail.size()) return std::nullopt;
  const auto mark = tail.find(kEndOfFile);
  if (mark == std::string::npos) return AppendPoint{*size, {}};
  return AppendPoint{windowStart + mark, tail.substr(mark)};
}

std::unique_ptr<TextAppender> TextAppender::Open(FileSystem& files, const std::string& path,
                                                 ChangeHold* hold) {
  std::unique_ptr<TextAppender> appender;
  if (files.Stat(path)) {
    // Opening changes nothing: a file that cannot be written is known now.
    auto file = files.OpenForUpdate(path);
    if (!file) return nullptr;
    const auto point = FindAppendPoint(*file);
    if (!point) return nullptr;
    const bool overEndMark = !point->tail.empty();
    appender.reset(new TextAppender(std::move(file), point->start, overEndMark));
  } else if (hold && hold->Holding()) {
    appender.reset(new TextAppender(nullptr, 0, false));
  } else {
    auto file = files.CreateForUpdate(path);
    if (!file) return nullptr;
    appender.reset(new TextAppender(std::move(file), 0, false));
  }
  if (hold && hold->Holding()) {
    appender->files_ = &files;
    appender->path_ = path;
    appender->hold_ = hold;
  }
  return appender;
}

TextAppender::TextAppender(std::unique_ptr<RandomAccessFile> file, std::uint64_t start,
                           bool overEndMark)
    : file_(std::move(file)),
      position_(start),
      start_(start),
      overEndMark_(overEndMark),
      writer_(*this) {}

bool TextAppender::Append(std::string_view data) {
  if (hold_) {
    if (hold_->Hold(data.size())) {
      held_.emplace_back(data);
      return true;
    }
    if (!Release()) return false;
  }
  // No file when it was to be created once the change began, which it could not.
  if (!file_ || !file_->WriteAt(position_, data)) return false;
  position_ += data.size();
  return true;
}

bool TextAppender::Release() {
  ChangeHold* const hold = std::exchange(hold_, nullptr);
  if (!hold->Begin()) return false;
  if (!file_) file_ = files_->CreateForUpdate(path_);
  if (!file_) return false;
  for (const std::string& piece : std::exchange(held_, {})) {
    if (!file_->WriteAt(position_, piece)) return false;
    position_ += piece.size();
  }
  return true;
}

void TextAppender::ReadTextBeforeAhead(FileSystem& files, const std::string& path) {
  if (start_ < kTextBeforeOnAWorker || ahead_.joinable()) return;
  aheadFile_ = files.OpenForReadingOnAWorker(path);
  if (!aheadFile_) return;
  try {
    ahead_ = std::jthread([this] { aheadEnd_ = ReadTextEnd(*aheadFile_, start_); });
  } catch (const std::system_error&) {
    // No thread: TextBefore reads it.
  }
}

std::optional<TextEnd> TextAppender::TextBefore() {
  if (ahead_.joinable()) ahead_.join();
  if (aheadEnd_) return aheadEnd_;
  // Read here when the worker could not, so that a failure is noted.
  if (!file_) return std::nullopt;
  return ReadTextEnd(*file_, start_);
}

bool TextAppender::Finish() {
  if (!writer_.Close()) return false;
  if (hold_ && !Release()) return false;
  // After an overwritten Ctrl-Z, old bytes past the new end would become
  // readable text; when nothing was appended the file stays as it was.
  if (overEndMark_ && position_ != start_) {
    const auto size = file_->Size();
    if (!size) return false;
    if (*size > position_ && !file_->Truncate(position_)) return false;
  }
  file_->StartSync();
  return true;
}

}  // namespace tavik
