/*
 * Gathers lines, each ended by CR LF, and hands them to the sink in large blocks; after one failed
 * Append nothing more is sent, and Flush and Close return false.
 */
#include "console/text_writer.h"

namespace tavik {
namespace {

constexpr std::size_t kBlockSize = std::size_t{256} * 1024;

}  // namespace

TextWriter::TextWriter(ByteSink& sink) : sink_(sink) { buffer_.reserve(kBlockSize + 512); }

void TextWriter::WriteLine(std::string_view line) {
  buffer_.append(line);
  buffer_.append("\r\n");
  // The result can be ignored here, because failed_ keeps it for Close.
  if (buffer_.size() >= kBlockSize) Flush();
}

bool TextWriter::Close() {
  const bool flushed = Flush();
  // clear() alone may keep the block's memory; the swap lets it go.
  std::string().swap(buffer_);
  return flushed;
}

bool TextWriter::Flush() {
  if (!buffer_.empty() && !failed_) failed_ = !sink_.Append(buffer_);
  buffer_.clear();
  return !failed_;
}

}  // namespace tavik
