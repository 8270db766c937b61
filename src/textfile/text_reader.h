// Reads a text file line by line by the DOS text rules: a line ends at CR
// (a LF right after it belongs to the line end, a lone LF is an ordinary
// character), Ctrl-Z ends the file, a line longer than its text is cut and the
// rest skipped, and a line read at or past the end is empty.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "textfile/text_rules.h"

namespace tavik {

// Is shown every line a TextReader hands out, in the form it hands it out
// (cut to the limit it was read with). Together the lines, each followed by
// CR LF, are the text as its reader takes it: the same whichever line-end
// form the file uses and whatever follows a Ctrl-Z.
class LineTap {
 public:
  virtual ~LineTap() = default;
  // One line, without its line end; a skipped line is shown empty.
  virtual void TookLine(std::string_view line) = 0;
  // A run from ReadCleanLines: lines that each end in CR LF.
  virtual void TookLines(std::string_view lines) = 0;
};

class TextReader {
 public:
  explicit TextReader(std::unique_ptr<SequentialFile> file);
  // Opens a file for reading; nullptr when it cannot be opened.
  static std::unique_ptr<TextReader> Open(FileSystem& files, const std::string& path);

  // Reads the next line into `line`, keeping its first `limit` characters.
  void ReadLine(std::string& line, std::size_t limit = kTextLimit);
  // Reads the next line without copying it where it can: the view is valid
  // until the next call on this reader.
  std::string_view ReadLineView(std::size_t limit = kTextLimit);
  // The next lines that are already in their written form (each ended by
  // CR LF, none longer than `limit`), as long as they lie in the buffer: their
  // bytes as they stand, line ends included, valid until the next call. With
  // `stopAtKeyword`, the run also stops before a line whose first character
  // after blanks is '@'. Empty when the next line is not such a line; read it
  // with ReadLine or ReadLineView.
  std::string_view ReadCleanLines(std::size_t limit, bool stopAtKeyword);
  // Skips the next line.
  void SkipLine();
  // Skips every line left and says how many there were, counting the line
  // ends of a whole buffer at once; a tap is shown each line as SkipLine
  // shows it.
  std::size_t SkipRest();
  // True when no character is left before the end of the file or a Ctrl-Z.
  bool AtEnd() { return pos_ >= endMark_ && !Fill(); }
  // True when a read from the file failed; the reader then acts as at its end.
  bool Failed() const { return failed_; }
  // True while every line taken so far stands in the file as it was handed
  // out, ended by CR LF: no line cut, none skipped, none ended otherwise.
  // The lines taken, each with CR LF, are then the file's bytes so far.
  bool TookVerbatim() const { return verbatim_; }
  // Shows every line read from now on to `tap`, which must outlive the
  // reader; nullptr stops it.
  void SetTap(LineTap* tap) { tap_ = tap; }

 private:
  bool Fill();
  void ConsumeLine(std::string* line, std::size_t limit);

  std::unique_ptr<SequentialFile> file_;
  // Past the data read, ByteFinder::kWindow bytes for its whole-window loads.
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t endMark_ = 0;  // the first Ctrl-Z in the buffer, or end_
  bool ended_ = false;       // end of file, Ctrl-Z or a failed read
  bool failed_ = false;
  bool verbatim_ = true;
  std::string scratch_;
  LineTap* tap_ = nullptr;
};

}  // namespace tavik
