// Makes a large world for the benchmarks: a converted game for player 0
// whose news, garden and mail for the nine others add up to the chosen size,
// and a datafile from player 1 of the same size for player 0 to import.
//
//   tavik-bench-world DIR MEGABYTES
//   tavik-bench-world DIR KILOBYTESk     (a day's datafile: 20k)
//
// DIR/work is the working directory (TAVIK.DAT, TAVIKL.DAT, tkdata.1),
// DIR/work/host the game's directory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A small deterministic generator, so every run makes the same world.
class Lines {
 public:
  explicit Lines(std::uint64_t seed) : state_(seed) {}

  // A line of 20 to 120 characters; mail lines carry colour codes.
  const std::string& Next(bool colours) {
    line_.clear();
    const std::size_t length = 20 + Draw() % 101;
    while (line_.size() < length) {
      if (colours && Draw() % 8 == 0) {
        line_ += '`';
        line_ += "0123456789!@#$%"[Draw() % 15];
      }
      line_ += "abcdefghijklmnopqrstuvwxyz      ,.!"[Draw() % 35];
    }
    line_.resize(length);
    return line_;
  }

 private:
  std::uint64_t Draw() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::uint64_t state_;
  std::string line_;
};

// How a file is written: a line at a time, as the game adds to its files,
// or in blocks of 256 KB, as Tavik writes a datafile and a copying tool
// passes it on. The kernel caches a file written a line at a time in small
// pages, which are slower to read again.
enum class Writing { kByLines, kInBlocks };

class Out {
 public:
  explicit Out(const fs::path& path, Writing writing = Writing::kByLines) {
    if (writing == Writing::kInBlocks) {
      block_.resize(std::size_t{256} * 1024);
      out_.rdbuf()->pubsetbuf(block_.data(), static_cast<std::streamsize>(block_.size()));
    }
    out_.open(path, std::ios::binary | std::ios::trunc);
  }
  void Line(const std::string& line) {
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.write("\r\n", 2);
    bytes_ += line.size() + 2;
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::vector<char> block_;  // before out_, which writes into it until closed
  std::ofstream out_;
  std::uint64_t bytes_ = 0;
};

// Writes lines until `bytes` are written; to `also` as well when given.
void Fill(Out& out, Out* also, Lines& lines, std::uint64_t bytes, bool colours) {
  const std::uint64_t start = out.bytes();
  while (out.bytes() - start < bytes) {
    const std::string& line = lines.Next(colours);
    out.Line(line);
    if (also) also->Line(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR MEGABYTES|KILOBYTESk\n", argv[0]);
    return 2;
  }
  const fs::path work = fs::path(argv[1]) / "work";
  const fs::path host = work / "host";
  fs::create_directories(host);
  char* unit = nullptr;
  const std::uint64_t amount = std::strtoull(argv[2], &unit, 10);
  const std::uint64_t total = amount * 1000 * (*unit == 'k' || *unit == 'K' ? 1 : 1000);
  const std::uint64_t third = total / 3;
  Lines lines(20261222);

  std::ofstream(host / "KEZA.DAT") << "";
  std::ofstream(host / "TIME.DAT") << "7\r\n";
  std::ofstream(host / "PLAYER.DAT", std::ios::binary) << std::string(236 * 10, '\0');
  for (const char* board : {"BAR.TXT", "DARKBAR.TXT"}) {
    Out out(host / board);
    for (int i = 0; i < 18; ++i) out.Line(lines.Next(true));
  }
  {
    Out news(host / "LOGNOW.TXT");
    for (const char* header : {"`%News", "`8----", "", "`2Today:"}) news.Line(header);
    Fill(news, nullptr, lines, third, false);
  }
  {
    Out garden(host / "GARDEN.TXT");
    garden.Line("first flower");
    garden.Line("second flower");
    Fill(garden, nullptr, lines, third, false);
  }
  for (int m = 1; m <= 9; ++m) {
    Out mail(host / ("MAIL" + std::to_string(m) + ".DAT"));
    Fill(mail, nullptr, lines, third / 9, true);
  }
  {
    Out settings(work / "TAVIK.DAT");
    settings.Line("0");
    settings.Line(fs::absolute(host).string() + "/");
    // Marks that make the export carry the whole garden after its first two
    // lines, and no board or dirt.
    Out marks(work / "TAVIKL.DAT");
    for (const char* mark : {"x", "x", "x", "x", "first flower", "second flower", "", ""}) {
      marks.Line(mark);
    }
  }
  {
    Out datafile(work / "tkdata.1", Writing::kInBlocks);
    for (const char* header : {"     Tavik Datafile",
                               "     --------------",
                               "(*-  Name: TKDATA.1",
                               "(*-  Time: 12:00pm",
                               "(*-  Date: 12/22/2026",
                               "",
                               "@DATABEGIN 1",
                               "@STATS",
                               "Visitor",
                               "a bench traveller",
                               "1 2",
                               "staff",
                               "cloak",
                               "0 0",
                               "0 0",
                               "0 0",
                               "0 0",
                               "0 0",
                               "0 0",
                               "1 0",
                               "0 0",
                               "0 0",
                               "-1"}) {
      datafile.Line(header);
    }
    datafile.Line("@MAILBEGIN 0");
    Fill(datafile, nullptr, lines, third, true);
    datafile.Line("@MAILEND");
    datafile.Line("@LOGSTART");
    Fill(datafile, nullptr, lines, third, false);
    datafile.Line("@LOGEND");
    datafile.Line("@FLOWERSTART");
    Fill(datafile, nullptr, lines, third, false);
    datafile.Line("@FLOWEREND");
    datafile.Line("@DATAEND");
  }
  return 0;
}
