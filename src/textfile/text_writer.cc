#include "textfile/text_writer.h"

#include "textfile/text_rules.h"

namespace tavik {
namespace {

// Each writer's block is fresh memory, and its pages are first touched one
// page fault at a time: a small block costs few, and the large runs of a big
// file go to the sink without it.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
// A run at least this long is not worth copying into the buffer.
constexpr std::size_t kDirectRun = kBlockSize / 4;

}  // namespace

TextWriter::TextWriter(ByteSink& sink) : sink_(sink) { buffer_.reserve(kBlockSize + 512); }

void TextWriter::WriteLine(std::string_view line) {
  buffer_.append(line);
  buffer_.append(kLineEnd);
  if (buffer_.size() >= kBlockSize) Flush();
}

void TextWriter::WriteLines(std::string_view lines) {
  // The buffer never grows past its block: a run that does not fit goes out
  // after what is buffered, a large one straight to the sink.
  if (buffer_.size() + lines.size() > kBlockSize || lines.size() >= kDirectRun) Flush();
  if (lines.size() >= kDirectRun) {
    if (!failed_) failed_ = !sink_.Append(lines);
    return;
  }
  buffer_.append(lines);
}

bool TextWriter::Close() {
  const bool flushed = Flush();
  std::string().swap(buffer_);
  return flushed;
}

bool TextWriter::Flush() {
  if (!buffer_.empty() && !failed_) failed_ = !sink_.Append(buffer_);
  buffer_.clear();
  return !failed_;
}

}  // namespace tavik
