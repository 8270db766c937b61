#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix_file_system.h"
#include "temp_dir.h"
#include "textfile/change_hold.h"
#include "textfile/file_exists.h"
#include "textfile/text_appender.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// What a tap is shown, each line given its CR LF.
class TextTap final : public LineTap {
 public:
  void TookLine(std::string_view line) override { text.append(line).append("\r\n"); }
  void TookLines(std::string_view lines) override { text.append(lines); }
  std::string text;
};

// Reads every line, copied, as views, mixed, and in runs of clean lines,
// and checks that every way reads the same lines and shows a tap the same
// lines.
std::vector<std::string> ReadAllLines(const std::string& content, std::size_t limit = 255) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "f.txt", content);
  std::vector<std::vector<std::string>> readings;
  for (int way = 0; way < 5; ++way) {
    auto reader = TextReader::Open(files, dir / "f.txt");
    TextTap tap;
    reader->SetTap(&tap);
    std::vector<std::string> lines;
    std::string line;
    while (!reader->AtEnd()) {
      if (way >= 3) {
        const std::string_view run = reader->ReadCleanLines(limit, way == 4);
        ForEachCrLfLine(run, [&](std::string_view clean) {
          const std::size_t first = clean.find_first_not_of(' ');
          EXPECT_FALSE(way == 4 && first != std::string_view::npos && clean[first] == '@')
              << "a run that stops at keywords holds \"" << clean << "\"";
          lines.emplace_back(clean);
          return true;
        });
        if (!run.empty()) continue;
      }
      if (way == 0 || (way == 2 && lines.size() % 2 == 0)) {
        reader->ReadLine(line, limit);
        lines.push_back(line);
      } else {
        lines.emplace_back(reader->ReadLineView(limit));
      }
    }
    std::string joined;
    for (const std::string& line : lines) joined.append(line).append("\r\n");
    EXPECT_EQ(tap.text, joined) << "way " << way;
    // The reader vouches for its lines exactly when they are the file's
    // bytes, up to the end of its data.
    EXPECT_EQ(reader->TookVerbatim(), tap.text == content.substr(0, content.find('\x1a')))
        << "way " << way;
    readings.push_back(lines);
  }
  for (std::size_t way = 1; way < readings.size(); ++way) EXPECT_EQ(readings[0], readings[way]);
  // Skipping the rest after any of the first lines, or after half of them,
  // counts the lines that reading them finds.
  const std::size_t count = readings[0].size();
  for (const std::size_t read : {std::size_t{0}, std::size_t{1}, std::size_t{2}, count / 2}) {
    if (read > count) continue;
    auto reader = TextReader::Open(files, dir / "f.txt");
    for (std::size_t n = 0; n < read; ++n) reader->ReadLineView(limit);
    EXPECT_EQ(reader->SkipRest(), count - read) << "after " << read << " lines";
    EXPECT_TRUE(reader->AtEnd());
  }
  return readings[0];
}

TEST(TextReader, FollowsTheDosLineRules) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string content;
    Lines lines;
  } kCases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},        // CR alone ends a line
      {"a\nb\r\n", {"a\nb"}},        // a lone LF is a character
      {"a\r\r\nb", {"a", "", "b"}},  // the last line needs no line end
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},  // Ctrl-Z ends the file
      {"ab\x1a"
       "cd",
       {"ab"}},
      {"\x1a", {}},
      {"", {}},
      {"\r\n\r\n", {"", ""}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"x\r\n @kw\r\n@\r\ny\r\r\n\n\r\nz", {"x", " @kw", "@", "y", "", "\n", "z"}},
      // Cut by one and ended by CR alone: as long as the line it gives,
      // with its CR LF, but not the same bytes.
      {std::string(256, 'c') + "\rd\r\n", {std::string(255, 'c'), "d"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadAllLines(c.content), c.lines);
}

TEST(TextReader, CutsLongLinesAndSkipsTheirRest) {
  const std::string longLine(300000, 'x');  // longer than the reader's buffer
  EXPECT_EQ(ReadAllLines(longLine + "\r\nnext\r\n", 255),
            (std::vector<std::string>{std::string(255, 'x'), "next"}));
  EXPECT_EQ(ReadAllLines(std::string(100, 'y') + "\r\n", 80),
            (std::vector<std::string>{std::string(80, 'y')}));
}

// Lines of every length around the clean-line scan's 64-byte windows and the
// line limit, some keyword-like and some with lone CRs and LFs, so that line
// ends fall at every position of a window and across the buffer's end.
TEST(TextReader, ReadsLinesOfEveryLengthAlike) {
  std::string content;
  std::vector<std::string> expected;
  for (std::size_t length = 0; content.size() < std::size_t{600} * 1024;
       length = (length + 7) % 300) {
    std::string line(length, static_cast<char>('a' + length % 26));
    if (length % 5 == 1) line[0] = '@';
    if (length % 7 == 3 && length > 2) line[length / 2] = '\n';
    content += line + (length % 11 == 4 ? "\r" : "\r\n");
    expected.push_back(line.substr(0, 255));
  }
  EXPECT_EQ(ReadAllLines(content), expected);
}

// Lines that the 64-byte windows of a run of clean lines must stop at, or
// must not: a keyword after blanks that reach over a window's end, '@' inside
// a line, lines about the limit, a CR without LF, a lone LF; mixed in an
// order that puts each at every position of a window, over several reads.
TEST(TextReader, ReadsRunsOfCleanLinesAsLineByLine) {
  const std::string shapes[] = {
      "plain words of a line",
      " @keyword after a blank",
      std::string(70, ' ') + "@far",
      "mail `@colour and a @ b",
      "@",
      std::string(254, 'l'),
      std::string(255, 'm'),
      std::string(256, 'n'),
      std::string(80, 'o'),
      std::string(81, 'p'),
      "lone\rcarriage return",
      "lone\nline feed",
      "",
      std::string(63, 'q') + "\r\n@",
      std::string(130, ' '),
  };
  std::string content;
  std::uint32_t state = 12345;
  while (content.size() < std::size_t{400} * 1024) {
    state = state * 1103515245 + 12345;
    const std::string& shape = shapes[(state >> 16) % std::size(shapes)];
    content += shape.substr(0, (state >> 8) % 3 == 0 ? shape.size() / 2 : shape.size()) + "\r\n";
  }
  for (const std::size_t limit : {255, 80, 64, 63}) ReadAllLines(content, limit);
}

// A read takes 256 KB: a line end there has its CR as the buffer's last
// byte, and its LF, if any, comes with the next read. The same lines around
// 16 KB have their line ends inside the first read.
TEST(TextReader, ReadsALineEndAcrossTheFirstRead) {
  constexpr std::size_t kFirstRead = std::size_t{256} * 1024;
  constexpr std::size_t kInsideTheRead = std::size_t{16} * 1024;
  for (const std::size_t before : {kInsideTheRead - 2, kInsideTheRead - 1, kInsideTheRead,
                                   kFirstRead - 2, kFirstRead - 1, kFirstRead}) {
    const std::string start = std::string(before - 1, 'x') + "\r";
    const std::string cut(255, 'x');
    EXPECT_EQ(ReadAllLines(start + "\nnext\r\n"), (std::vector<std::string>{cut, "next"}));
    EXPECT_EQ(ReadAllLines(start + "next"), (std::vector<std::string>{cut, "next"}));
    EXPECT_EQ(ReadAllLines(start), (std::vector<std::string>{cut}));
    EXPECT_EQ(ReadAllLines(start + "\x1a\r\n"), (std::vector<std::string>{cut}));
  }
}

TEST(TextReader, LinesPastTheEndAreEmpty) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "f.txt", "only\r\n");
  auto reader = TextReader::Open(files, dir / "f.txt");
  std::string line;
  reader->ReadLine(line);
  EXPECT_EQ(line, "only");
  EXPECT_TRUE(reader->AtEnd());
  line = "stale";
  TextTap tap;
  reader->SetTap(&tap);
  reader->ReadLine(line);
  reader->SkipLine();
  EXPECT_EQ(line, "");
  EXPECT_EQ(tap.text, "") << "no line of the file was read";
  EXPECT_FALSE(reader->Failed());
}

TEST(TextReader, ShowsASkippedLineToItsTapAsEmpty) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "f.txt", "skipped\rkept");
  auto reader = TextReader::Open(files, dir / "f.txt");
  TextTap tap;
  reader->SetTap(&tap);
  reader->SkipLine();
  reader->ReadLineView();
  EXPECT_EQ(tap.text, "\r\nkept\r\n");
}

TEST(TextWriter, EndsEveryLineWithCrLf) {
  TempDir dir;
  PosixFileSystem files;
  auto file = files.BeginReplace(dir / "out.txt");
  TextWriter writer(*file);
  writer.WriteLine("one");
  writer.WriteLine("");
  writer.WriteLine("three");
  ASSERT_TRUE(writer.Flush() && file->Commit());
  EXPECT_EQ(ReadFile(dir / "out.txt"), "one\r\n\r\nthree\r\n");
}

// Appends the lines and returns the file; checks on the way that the text
// before them tells how many lines a reader then finds in the file, read
// once they are in or (`ahead`) on a worker while they go in.
std::string AppendTo(const std::optional<std::string>& before,
                     const std::vector<std::string>& lines, bool ahead) {
  TempDir dir;
  PosixFileSystem files;
  if (before) WriteFile(dir / "log.txt", *before);
  auto appender = TextAppender::Open(files, dir / "log.txt");
  if (!appender) return "<refused>";
  if (ahead) appender->ReadTextBeforeAhead(files, dir / "log.txt");
  for (const auto& line : lines) appender->WriteLine(line);
  EXPECT_TRUE(appender->Finish());
  const auto end = appender->TextBefore();
  EXPECT_TRUE(appender->Sync());
  const std::string after = ReadFile(dir / "log.txt");
  EXPECT_TRUE(end.has_value());
  if (end) {
    EXPECT_EQ(end->LinesWith(lines.size()), ReadAllLines(after).size()) << after;
  }
  return after;
}

std::string AppendTo(const std::optional<std::string>& before,
                     const std::vector<std::string>& lines) {
  const std::string after = AppendTo(before, lines, false);
  EXPECT_EQ(AppendTo(before, lines, true), after) << "read ahead";
  return after;
}

TEST(TextAppender, TellsHowManyLinesTheFileHoldsOnceTheyAreIn) {
  const std::string piece(std::size_t{256} * 1024 - 1, 'p');  // the count reads 256 KB at a time
  // Large enough to be read ahead on a worker.
  const std::string large = std::string(std::size_t{5} * 256 * 1024, 'q') + "\r";
  const std::optional<std::string> kBefore[] = {std::nullopt,
                                                "",
                                                "a\r\n",
                                                "a\r",
                                                "a",
                                                "a\n",
                                                "a\r\nb",
                                                "\r\n\r\n",
                                                "a\r\n\x1a",
                                                "\x1a" + std::string(200, 'f'),
                                                "a\x1a" + std::string(200, 'g') + "\r\n",
                                                piece + "\r\n",
                                                piece + "\r",
                                                piece + "x\r\n",
                                                piece.substr(1) + "\r\n\x1a",
                                                large + "\n" + piece + "x",
                                                large + piece + "\r",
                                                large + "\x1a" + large};
  const std::vector<std::string> kAppended[] = {{}, {"b"}, {"\nafter a CR", "c"}, {"", ""}};
  for (const auto& before : kBefore) {
    for (const auto& lines : kAppended) AppendTo(before, lines);
  }
}

TEST(TextAppender, AppendsAtTheEndOrOverATrailingCtrlZ) {
  const std::string far(200, 'f');
  EXPECT_EQ(AppendTo("a\r\n", {"b"}), "a\r\nb\r\n");
  EXPECT_EQ(AppendTo("a\r\n\x1a", {"b"}), "a\r\nb\r\n");
  EXPECT_EQ(AppendTo("a\r\n\x1a\x1a\x1a", {"b"}), "a\r\nb\r\n") << "old bytes after are cut";
  EXPECT_EQ(AppendTo("a\x1a" + std::string(20, 'z'), {"b"}), "ab\r\n");
  EXPECT_EQ(AppendTo("a\r\n\x1a", {}), "a\r\n\x1a") << "nothing appended, nothing changed";
  EXPECT_EQ(AppendTo("\x1a" + far, {"b"}), "\x1a" + far + "b\r\n")
      << "a Ctrl-Z before the last 128 bytes stays";
  EXPECT_EQ(AppendTo(std::nullopt, {"new"}), "new\r\n") << "a missing file is created";
  EXPECT_EQ(AppendTo(std::nullopt, {}), "");
}

TEST(TextAppender, HoldsItsLinesBackUntilItsChangeMayBegin) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "lognow.txt", "old\r\n");
  int begun = 0;
  ChangeHold hold(
      [&] {
        ++begun;
        return Status();
      },
      std::size_t{100} * 1024);
  auto news = TextAppender::Open(files, dir / "lognow.txt", &hold);
  auto mail = TextAppender::Open(files, dir / "mail3.dat", &hold);
  ASSERT_TRUE(news && mail);
  EXPECT_FALSE(std::filesystem::exists(dir / "mail3.dat")) << "not made while held back";

  // A run this long goes straight to the file, and fits the budget.
  std::string run;
  for (int i = 0; i < 7000; ++i) run += "a news line\r\n";
  news->WriteLines(run);
  EXPECT_EQ(ReadFile(dir / "lognow.txt"), "old\r\n");
  EXPECT_EQ(begun, 0);
  // The next one does not: the change begins, and this file takes its lines at once.
  mail->WriteLines(run);
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(ReadFile(dir / "mail3.dat"), run);
  EXPECT_EQ(ReadFile(dir / "lognow.txt"), "old\r\n") << "still held until its own next write";

  ASSERT_TRUE(news->Finish() && mail->Finish());
  EXPECT_EQ(ReadFile(dir / "lognow.txt"), "old\r\n" + run);
  EXPECT_EQ(begun, 1);
  // A file opened once the change has begun holds nothing back.
  auto garden = TextAppender::Open(files, dir / "garden.txt", &hold);
  ASSERT_TRUE(garden);
  EXPECT_TRUE(std::filesystem::exists(dir / "garden.txt"));
}

TEST(TextAppender, WritesNothingWhenItsChangeCannotBegin) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "lognow.txt", "old\r\n");
  const Status refused = Status::Failed(FileOperation::kWriting, "TAVIKJ.DAT");
  ChangeHold hold([&] { return refused; }, std::size_t{1} << 20);
  auto news = TextAppender::Open(files, dir / "lognow.txt", &hold);
  auto mail = TextAppender::Open(files, dir / "mail3.dat", &hold);
  ASSERT_TRUE(news && mail);
  news->WriteLine("new");
  mail->WriteLine("new");
  EXPECT_FALSE(news->Finish());
  EXPECT_FALSE(mail->Finish());
  EXPECT_EQ(hold.Failure(), refused);
  EXPECT_EQ(ReadFile(dir / "lognow.txt"), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "mail3.dat"));
}

TEST(TextAppender, NeverWritesToAReadOnlyFile) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "lognow.txt", "old\r\n");
  testing::MakeReadOnly(dir / "lognow.txt");
  EXPECT_FALSE(TextAppender::Open(files, dir / "lognow.txt"));
  EXPECT_EQ(ReadFile(dir / "lognow.txt"), "old\r\n");
}

TEST(FileExists, IsTrueOnlyForFilesThatOpenForReadingAndWriting) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "keza.dat", "");
  WriteFile(dir / "locked", "");
  testing::MakeReadOnly(dir / "locked");
  testing::MakeDirectory(dir / "folder");
  EXPECT_TRUE(FileExists(files, dir / "keza.dat"));
  EXPECT_FALSE(FileExists(files, dir / "locked"));
  EXPECT_FALSE(FileExists(files, dir / "folder"));
  EXPECT_FALSE(FileExists(files, dir / "missing"));
}

}  // namespace
}  // namespace tavik
