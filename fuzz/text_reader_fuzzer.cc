// Reads arbitrary bytes as a text file, in pieces of arbitrary sizes, and
// checks the reader's promises: no line longer than its limit, no CR or
// Ctrl-Z inside a line, and an end that is always reached. The file is held
// by the in-memory file system, which hands it out in those pieces.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "memory_file_system.h"
#include "textfile/last_lines.h"
#include "textfile/text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = data[0];
  const std::size_t piece = std::size_t{data[1]} + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  tavik::testing::MemoryFileSystem files;
  files.WriteFile("text", bytes);
  files.SetReadPiece(piece);
  tavik::TextReader reader(files.OpenForReading("text"));
  std::string line;
  std::string previous;
  std::size_t lines = 0;
  while (!reader.AtEnd()) {
    previous.swap(line);
    reader.ReadLine(line, limit);
    if (line.size() > limit) __builtin_trap();
    if (line.find('\r') != std::string::npos || line.find('\x1a') != std::string::npos) {
      __builtin_trap();
    }
    if (++lines > bytes.size()) __builtin_trap();  // every line consumes a byte
  }
  // Reading in runs of clean lines gives the same lines.
  tavik::TextReader byRuns(files.OpenForReading("text"));
  std::size_t counted = 0;
  std::string runLine;
  std::string runPrevious;
  while (!byRuns.AtEnd()) {
    const std::string_view run = byRuns.ReadCleanLines(limit, (piece & 1) != 0);
    tavik::ForEachCrLfLine(run, [&](std::string_view clean) {
      runPrevious.swap(runLine);
      runLine.assign(clean);
      ++counted;
      return true;
    });
    if (!run.empty()) continue;
    runPrevious.swap(runLine);
    byRuns.ReadLine(runLine, limit);
    ++counted;
  }
  if (counted != lines || (lines > 0 && (runLine != line || runPrevious != previous))) {
    __builtin_trap();
  }
  // The last-two-lines scan agrees with reading every line.
  const tavik::LastTwoLines tail = tavik::ReadLastTwoLines(*files.OpenForReading("text"), limit);
  if (tail.last != line || tail.secondLast != previous) __builtin_trap();
  reader.ReadLine(line, limit);
  if (!line.empty()) __builtin_trap();  // past the end, lines are empty
  return 0;
}
