// Appends lines to a text file in place. Appending starts at the end of the
// file, or over the first Ctrl-Z within its last 128 bytes, so that a
// trailing end-of-file mark does not hide the new lines.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "textfile/change_hold.h"
#include "textfile/text_end.h"
#include "textfile/text_writer.h"

namespace tavik {

// Where an append to a file begins, and the old bytes from there to the end
// that it writes over (a Ctrl-Z and what follows it; empty at the end).
struct AppendPoint {
  std::uint64_t start = 0;
  std::string tail;
};
std::optional<AppendPoint> FindAppendPoint(RandomAccessFile& file);

class TextAppender final : private ByteSink {
 public:
  // Opens the file for appending, creating it empty when it does not exist.
  // nullptr when it exists but cannot be written (a read-only file is never
  // appended to), or cannot be created. With `hold`, the file is created and
  // written only once the hold lets its change begin: until then the lines
  // wait in memory, as far as the hold's budget goes.
  static std::unique_ptr<TextAppender> Open(FileSystem& files, const std::string& path,
                                            ChangeHold* hold = nullptr);

  void WriteLine(std::string_view line) { writer_.WriteLine(line); }
  void WriteLines(std::string_view lines) { writer_.WriteLines(lines); }
  // Writes what is buffered, cuts off any old bytes after an overwritten
  // Ctrl-Z and starts flushing the file, so that the flushes of several
  // files overlap. False when anything failed.
  bool Finish();
  // Flushes the file to disk.
  bool Sync() { return file_ && file_->Sync(); }
  // Starts reading the file's text before the appended lines on a worker
  // thread, for TextBefore, while the lines go in; only for a text large
  // enough to be worth a thread, and where `files` allows it.
  void ReadTextBeforeAhead(FileSystem& files, const std::string& path);
  // How the file's text ended where the appended lines begin, read again
  // from the file (or as the worker read it).
  std::optional<TextEnd> TextBefore();
  // Finish, then Sync.
  bool Close() { return Finish() && Sync(); }

 private:
  TextAppender(std::unique_ptr<RandomAccessFile> file, std::uint64_t start, bool overEndMark);
  bool Append(std::string_view data) override;
  // Ends the holding back: creates the file if it is still to be made and
  // writes what was held.
  bool Release();

  std::unique_ptr<RandomAccessFile> file_;  // nullptr while its creation is held back
  FileSystem* files_ = nullptr;             // where to create it then
  std::string path_;
  ChangeHold* hold_ = nullptr;     // set while lines are held back
  std::vector<std::string> held_;  // the pieces held back, each as it came

  std::uint64_t position_;
  std::uint64_t start_;
  bool overEndMark_;
  TextWriter writer_;
  // The worker that reads the text before, its own file and what it found;
  // the worker last, so that it is joined before the file is closed.
  std::unique_ptr<RandomAccessFile> aheadFile_;
  std::optional<TextEnd> aheadEnd_;
  std::jthread ahead_;
};

}  // namespace tavik
