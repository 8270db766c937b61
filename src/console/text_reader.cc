/*
 * Reads lines through a 64 KB buffer, taking a carriage return, with or without a line feed, as
 * the line end and Ctrl-Z as the end of the text. The unread bytes lie between pos_ and end_, and
 * Fill renews them when they run out. Once ended_ is set, the file is not read again.
 */
#include "console/text_reader.h"

#include <cstring>

namespace tavik {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = 26;  // Ctrl-Z

}  // namespace

TextReader::TextReader(std::unique_ptr<SequentialFile> file)
    : file_(std::move(file)), buffer_(kBufferSize) {}

std::unique_ptr<TextReader> TextReader::Open(FileSystem& files, const std::string& path) {
  auto file = files.OpenForReading(path);
  if (!file) return nullptr;
  return std::make_unique<TextReader>(std::move(file));
}

// Makes at least one unread byte available; false at the end of the data.
bool TextReader::Fill() {
  if (pos_ < end_) return true;
  if (ended_) return false;
  const auto n = file_->Read(buffer_);
  if (!n || *n == 0) {
    // No value means a failed read and 0 the plain end of the data; both stop the reader, and
    // failed_ tells them apart.
    failed_ = !n;
    ended_ = true;
    pos_ = end_ = 0;
    return false;
  }
  pos_ = 0;
  end_ = *n;
  return true;
}

bool TextReader::AtEnd() {
  if (!Fill()) return true;
  if (buffer_[pos_] == kEndOfFile) {
    ended_ = true;
    // Fill looks at unread bytes before ended_, so those behind the Ctrl-Z have to be dropped too.
    pos_ = end_;
    return true;
  }
  return false;
}

void TextReader::ConsumeLine(std::string* line, std::size_t limit) {
  while (Fill()) {
    const char* start = buffer_.data() + pos_;
    const std::size_t available = end_ - pos_;
    const char* cr = static_cast<const char*>(std::memchr(start, kCarriageReturn, available));
    const std::size_t scan = cr ? static_cast<std::size_t>(cr - start) : available;
    // Searching only up to the carriage return keeps a Ctrl-Z in a later line from cutting this
    // one short.
    const char* eof = static_cast<const char*>(std::memchr(start, kEndOfFile, scan));
    const std::size_t length = eof ? static_cast<std::size_t>(eof - start) : scan;
    // Bytes past the limit are dropped but still consumed: with limit 3, "abcdef" gives "abc" and
    // the next call starts at the next line.
    if (line && line->size() < limit) line->append(start, std::min(length, limit - line->size()));
    if (eof) {
      ended_ = true;
      pos_ = end_;
      return;
    }
    pos_ += length;
    if (cr) {
      ++pos_;
      // The pair may straddle two buffers, so Fill comes before the look at the next byte.
      if (Fill() && buffer_[pos_] == kLineFeed) ++pos_;
      return;
    }
  }
}

void TextReader::ReadLine(std::string& line, std::size_t limit) {
  line.clear();
  ConsumeLine(&line, limit);
}

void TextReader::SkipLine() { ConsumeLine(nullptr, 0); }

}  // namespace tavik
