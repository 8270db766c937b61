#include "textfile/text_reader.h"

#include <algorithm>
#include <cstring>

#include "textfile/byte_count.h"
#include "textfile/byte_finder.h"
#include "textfile/clean_windows.h"
#include "textfile/text_rules.h"

namespace tavik {
namespace {

// The size that reads a large file fast. The buffer is not cleared, so a
// short file touches only the pages its bytes are read into.
constexpr std::size_t kBufferSize = std::size_t{256} * 1024;

}  // namespace

TextReader::TextReader(std::unique_ptr<SequentialFile> file)
    : file_(std::move(file)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize + ByteFinder::kWindow)) {}

std::unique_ptr<TextReader> TextReader::Open(FileSystem& files, const std::string& path) {
  auto file = files.OpenForReading(path);
  if (!file) return nullptr;
  return std::make_unique<TextReader>(std::move(file));
}

// Makes at least one readable byte available; false at the end of the data.
// A Ctrl-Z is looked for once per buffer, not once per line.
bool TextReader::Fill() {
  if (pos_ < endMark_) return true;
  if (ended_ || pos_ < end_) {  // at a Ctrl-Z: the data ends here
    ended_ = true;
    return false;
  }
  // Everything in the buffer has been consumed, so it can be replaced.
  const auto n = file_->Read(std::span(buffer_.get(), kBufferSize));
  if (!n || *n == 0) {
    failed_ = !n;
    ended_ = true;
    pos_ = end_ = endMark_ = 0;
    return false;
  }
  pos_ = 0;
  end_ = *n;
  const void* mark = std::memchr(buffer_.get(), kEndOfFile, end_);
  endMark_ = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get()) : end_;
  return endMark_ > 0 || Fill();
}

void TextReader::ConsumeLine(std::string* line, std::size_t limit) {
  std::size_t consumed = 0;
  while (Fill()) {
    const char* start = buffer_.get() + pos_;
    const std::size_t available = endMark_ - pos_;
    const char* cr = static_cast<const char*>(std::memchr(start, kCarriageReturn, available));
    const std::size_t length = cr ? static_cast<std::size_t>(cr - start) : available;
    if (line && line->size() < limit) line->append(start, std::min(length, limit - line->size()));
    pos_ += length;
    consumed += length;
    if (cr) {
      ++pos_;
      if (Fill() && buffer_[pos_] == kLineFeed) {
        ++pos_;
      } else {
        verbatim_ = false;
      }
      if (consumed > limit) verbatim_ = false;
      return;
    }
  }
  // A last line without a line end.
  if (consumed > 0) verbatim_ = false;
}

std::string_view TextReader::ReadLineView(std::size_t limit) {
  // The usual case: the whole line and the byte after its CR are in the
  // buffer, so the line can be handed out where it lies.
  if (Fill()) {
    const char* start = buffer_.get() + pos_;
    const char* cr = static_cast<const char*>(std::memchr(start, kCarriageReturn, endMark_ - pos_));
    if (cr && static_cast<std::size_t>(cr - buffer_.get()) + 1 < endMark_) {
      const auto length = static_cast<std::size_t>(cr - start);
      pos_ += length + 1;
      if (buffer_[pos_] == kLineFeed) {
        ++pos_;
      } else {
        verbatim_ = false;
      }
      if (length > limit) verbatim_ = false;
      const std::string_view line(start, std::min(length, limit));
      if (tap_) tap_->TookLine(line);
      return line;
    }
  }
  ReadLine(scratch_, limit);
  return scratch_;
}

namespace {

// Past the CR LF of the line at `from` when that line is in its written
// form, at most `limit` long and, with `stopAtKeyword`, not started by '@'
// after blanks; 0 when it is not.
std::size_t CleanLineEnd(const char* data, std::size_t from, std::size_t endMark,
                         ByteFinder& carriageReturns, std::size_t limit, bool stopAtKeyword) {
  if (stopAtKeyword) {
    std::size_t first = from;
    while (first < endMark && data[first] == ' ') ++first;
    if (first < endMark && data[first] == '@') return 0;
  }
  const std::size_t end = carriageReturns.Next(from);
  if (end - from > limit || end + 1 >= endMark || data[end + 1] != kLineFeed) return 0;
  return end + kLineEnd.size();
}

}  // namespace

std::string_view TextReader::ReadCleanLines(std::size_t limit, bool stopAtKeyword) {
  if (!Fill()) return {};
  const char* data = buffer_.get();
  ByteFinder carriageReturns(data, endMark_, kCarriageReturn);
  const std::size_t start = pos_;
  std::size_t next = pos_;
  // Line by line through the first line and through a window that does
  // not vouch for its lines, whole windows where they do.
  for (std::size_t byLines = next; next < endMark_;) {
    const std::size_t after =
        CleanLineEnd(data, next, endMark_, carriageReturns, limit, stopAtKeyword);
    if (after == 0) break;
    next = after;
    if (next >= byLines) {
      next = SkipCleanWindows(data, next, endMark_, limit, stopAtKeyword);
      byLines = next + kCleanWindow;
    }
  }
  pos_ = next;
  const std::string_view lines(data + start, next - start);
  if (tap_ && !lines.empty()) tap_->TookLines(lines);
  return lines;
}

void TextReader::ReadLine(std::string& line, std::size_t limit) {
  line.clear();
  // A read at the end hands out an empty line that the file does not hold.
  const bool tapped = tap_ && !AtEnd();
  ConsumeLine(&line, limit);
  if (tapped) tap_->TookLine(line);
}

void TextReader::SkipLine() {
  const bool tapped = tap_ && !AtEnd();
  ConsumeLine(nullptr, 0);
  if (tapped) tap_->TookLine({});
}

std::size_t TextReader::SkipRest() {
  std::size_t lines = 0;
  while (Fill()) {
    const char* start = buffer_.get() + pos_;
    const std::size_t available = endMark_ - pos_;
    // Up to the last CR that has a byte after it in the buffer, every CR
    // ends a line and that byte tells whether an LF belongs to the last.
    std::size_t through = tap_ ? 0 : available - 1;
    while (through > 0 && start[through - 1] != kCarriageReturn) --through;
    if (through == 0) {
      SkipLine();
      ++lines;
      continue;
    }
    lines += CountByte({start, through}, kCarriageReturn);
    verbatim_ = false;
    pos_ += through;
    if (buffer_[pos_] == kLineFeed) ++pos_;
  }
  return lines;
}

}  // namespace tavik
