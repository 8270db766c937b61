// Micro-benchmarks of the inner loops that every large file goes through:
// the line reader, line by line and in runs of clean lines, the line writer
// and TextToInt.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "console/text.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace {

// Each line is 20 to 120 copies of one letter and CR LF, drawn from a fixed start, so every run
// measures the same text. The first state is 1015568748, which leaves 12 both by 101 and by 26: a
// line of 32 times 'm'. The last line is always finished, so the text can end up to 121 bytes past
// the wanted size.
std::string SampleText(std::size_t bytes) {
  std::string text;
  std::uint32_t state = 1;
  while (text.size() < bytes) {
    state = state * 1664525u + 1013904223u;
    text.append(20 + state % 101, static_cast<char>('a' + state % 26));
    text.append("\r\n");
  }
  return text;
}

// Hands out the text from a view that it shortens from the front, and gives 0 bytes once the view
// is used up. It does not own the text, which must outlive it, and it can be read through only
// once, so each iteration makes a new one.
class MemoryFile final : public tavik::SequentialFile {
 public:
  explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::size_t> Read(std::span<char> buffer) override {
    const std::size_t n = std::min(buffer.size(), bytes_.size());
    std::copy_n(bytes_.begin(), n, buffer.begin());
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
};

class NullSink final : public tavik::ByteSink {
 public:
  bool Append(std::string_view data) override {
    benchmark::DoNotOptimize(data.data());
    return true;
  }
};

void BM_LineReader(benchmark::State& state) {
  const std::string text = SampleText(8 << 20);
  std::string line;
  for (auto _ : state) {
    tavik::TextReader reader(std::make_unique<MemoryFile>(text));
    while (!reader.AtEnd()) reader.ReadLine(line);
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LineReader);

// The runs of clean lines that an import's sections and an export's blocks
// are read in, stopping at keywords as a datafile's sections do.
void BM_CleanLineRuns(benchmark::State& state) {
  const std::string text = SampleText(8 << 20);
  for (auto _ : state) {
    tavik::TextReader reader(std::make_unique<MemoryFile>(text));
    std::size_t bytes = 0;
    while (!reader.AtEnd()) {
      const std::string_view run = reader.ReadCleanLines(tavik::kTextLimit, true);
      // An empty run means that the next line has to be read on its own; without that the loop
      // would not move on. The sum only keeps the reads from being optimised away.
      bytes += run.empty() ? reader.ReadLineView().size() : run.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CleanLineRuns);

void BM_LineWriter(benchmark::State& state) {
  const std::string line(70, 'w');
  NullSink sink;
  for (auto _ : state) {
    tavik::TextWriter writer(sink);
    for (int i = 0; i < 100000; ++i) writer.WriteLine(line);
    writer.Flush();
  }
  // 70 characters and 2 bytes of line end make 72 for each line.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 100000 * 72));
}
BENCHMARK(BM_LineWriter);

void BM_TextToInt(benchmark::State& state) {
  const std::string texts[] = {"42", "  -32768", "$7FFFFFFF", "2147483647", "12x", ""};
  for (auto _ : state) {
    for (const std::string& text : texts) benchmark::DoNotOptimize(tavik::TextToInt(text));
  }
  // The 6 is the number of texts above and has to change with them.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 6));
}
BENCHMARK(BM_TextToInt);

}  // namespace

BENCHMARK_MAIN();
