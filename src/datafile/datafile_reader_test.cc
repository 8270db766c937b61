/*
 * Checks the datafile grammar by writing small files, reading them back through the real
 * TextReader and comparing the handler calls as one string. Each table row gives the bytes of a
 * file with the outcome, sender and event log expected from it. Since the log keeps the order of
 * the calls, a row also shows which lines were handed on, which were skipped and whether a block
 * got its end call.
 */
#include "datafile/datafile_reader.h"

#include <gtest/gtest.h>

#include "console/text.h"
#include "platform/posix_file_system.h"
#include "temp_dir.h"
#include "world.h"

namespace tavik {
namespace {

// Writes down every event, so a test can compare the whole reading.
class RecordingHandler final : public DatafileHandler {
 public:
  bool OnDataBegin(std::int32_t sender) override { return Log("begin " + IntToText(sender)); }
  bool OnStats(const StatsLines& lines) override {
    // The first and last of the 15 lines are enough to show that the block began and ended at the
    // right places.
    return Log("stats " + lines[0] + "|" + lines[14]);
  }
  bool OnMailBegin() override { return Log("mail{"); }
  bool OnMailLine(std::string_view line) override { return Log("mail " + std::string(line)); }
  bool OnMailEnd() override { return Log("}mail"); }
  // The keyword comes from the section table, not from the file, so a line such as "@barend more"
  // is still logged as }@BAREND.
  bool OnSectionBegin(Section s) override { return Log(std::string(RowOf(s).start) + "{"); }
  bool OnSectionLine(Section, std::string_view line) override {
    return Log("line " + std::string(line));
  }
  bool OnSectionEnd(Section s) override { return Log("}" + std::string(RowOf(s).end)); }

  std::string events;

 private:
  // Returns true for every event, so these readings never end in kStopped. Preamble lines and cut
  // statistics are not logged, as their handlers are left at the empty defaults; that is why the
  // row ending inside stats expects just "begin 1; ".
  bool Log(const std::string& event) {
    events += event + "; ";
    return true;
  }
};

struct Reading {
  ReadOutcome outcome;
  std::int32_t sender;
  std::string events;
};

// The reader is player 2 unless a test says otherwise, so in the table @MAILBEGIN 2 opens the
// reader's own mail and @MAILBEGIN 3 someone else's.
Reading Read(const std::string& content, std::int32_t reader = 2) {
  // Declared first and so destroyed last, after the reader that has a file in it open.
  testing::TempDir dir;
  PosixFileSystem files;
  testing::WriteFile(dir / "tkdata.1", content);
  auto file = TextReader::Open(files, dir / "tkdata.1");
  RecordingHandler handler;
  const ReadResult result = ReadDatafile(*file, reader, handler);
  return {result.outcome, result.sender, handler.events};
}

// Builds the keyword line and the 15 lines after it: `first`, then L2 to L15. The last one is
// therefore logged as L15 when the count is right.
std::string Stats(std::string_view first = "Name") {
  std::vector<std::string> lines = {"@STATS", std::string(first)};
  for (int i = 2; i <= 15; ++i) lines.push_back("L" + std::to_string(i));
  return testing::CrLf(lines);
}

// Some rows need a closer look. 65538 is 65536 + 2, so a comparison cut to 16 bits would wrongly
// take that mail for player 2's. In the mail row using substr(8), the cut removes "@STATS" and its
// CR LF, eight characters, because the line before already supplies the keyword. In the last row
// no CR ends a line, so the whole file is one @DATABEGIN line whose number does not parse and
// reads as 0, and the file ends without an @DATAEND line.
TEST(ReadDatafile, GrammarTable) {
  using testing::CrLf;
  const struct {
    std::string name;
    std::string content;
    ReadOutcome outcome;
    std::int32_t sender;
    std::string events;
  } kCases[] = {
      {"header lines are skipped",
       CrLf({"     Tavik Datafile", "@STATS", "@DATABEGIN 7", "@DATAEND"}), ReadOutcome::kComplete,
       7, "begin 7; "},
      {"keywords in any case after blanks",
       CrLf({"  @databegin   4  extra", "  @stats"}) +
           CrLf({"a", "", "", "", "", "", "", "", "", "", "", "", "", "", "o"}) +
           CrLf({" @DataEnd now"}),
       ReadOutcome::kComplete, 4, "begin 4; stats a|o; "},
      {"no number reads as player 0", CrLf({"@DATABEGIN", "@DATAEND"}), ReadOutcome::kComplete, 0,
       "begin 0; "},
      {"no @DATABEGIN", CrLf({"hello", "@DATAEND"}), ReadOutcome::kNoDataBegin, -1, ""},
      {"sender -1 counts as none", CrLf({"@DATABEGIN -1", "@DATAEND"}), ReadOutcome::kNoDataBegin,
       -1, ""},
      {"a stats line holding a keyword is statistics",
       CrLf({"@DATABEGIN 1"}) + Stats("@DATAEND") + CrLf({"@DATAEND"}), ReadOutcome::kComplete, 1,
       "begin 1; stats @DATAEND|L15; "},
      {"two stats sections", CrLf({"@DATABEGIN 1"}) + Stats("A") + Stats("B") + CrLf({"@DATAEND"}),
       ReadOutcome::kComplete, 1, "begin 1; stats A|L15; stats B|L15; "},
      {"another player's mail passes through the loop",
       CrLf({"@DATABEGIN 1", "@MAILBEGIN 3", "hello", "@STATS"}) + Stats("").substr(8) +
           CrLf({"@MAILEND", "@DATAEND"}),
       ReadOutcome::kComplete, 1, "begin 1; stats |L15; "},
      {"@DATAEND in another player's mail ends the reading",
       CrLf({"@DATABEGIN 1", "@MAILBEGIN 3", "@DATAEND", "@MAILEND", "@BARSTART"}),
       ReadOutcome::kComplete, 1, "begin 1; "},
      {"own mail is handed on without its keywords",
       CrLf({"@DATABEGIN 1", "@MAILBEGIN 2", "a", "@DATAEND x", "@mailend", "@DATAEND"}),
       ReadOutcome::kComplete, 1, "begin 1; mail{; mail a; mail @DATAEND x; }mail; "},
      {"a mail block number is compared as 32 bits",
       CrLf({"@DATABEGIN 1", "@MAILBEGIN 65538", "a", "@MAILEND", "@DATAEND"}),
       ReadOutcome::kComplete, 1, "begin 1; "},
      {"sections end at their own end keyword only",
       CrLf({"@DATABEGIN 1", "@LOGSTART", "@BAREND", "news", "@logend", "@BARSTART", "b",
             "@barend more", "@DATAEND"}),
       ReadOutcome::kComplete, 1,
       "begin 1; @LOGSTART{; line @BAREND; line news; }@LOGEND; @BARSTART{; line b; }@BAREND; "},
      {"every section kind",
       CrLf({"@DATABEGIN 0", "@DARKSTART", "@DARKEND", "@FLOWERSTART", "@FLOWEREND", "@DIRTSTART",
             "@DIRTEND", "@DATAEND"}),
       ReadOutcome::kComplete, 0,
       "begin 0; @DARKSTART{; }@DARKEND; @FLOWERSTART{; }@FLOWEREND; @DIRTSTART{; }@DIRTEND; "},
      {"ends before @DATAEND", CrLf({"@DATABEGIN 1", "junk"}), ReadOutcome::kEndsBeforeDataEnd, 1,
       "begin 1; "},
      {"ends inside stats", CrLf({"@DATABEGIN 1", "@STATS", "a", "b"}), ReadOutcome::kEndsInStats,
       1, "begin 1; "},
      {"ends inside own mail", CrLf({"@DATABEGIN 1", "@MAILBEGIN 2", "a"}),
       ReadOutcome::kEndsInMail, 1, "begin 1; mail{; mail a; "},
      {"ends inside a section", CrLf({"@DATABEGIN 1", "@FLOWERSTART", "rose"}),
       ReadOutcome::kEndsInSection, 1, "begin 1; @FLOWERSTART{; line rose; "},
      {"Ctrl-Z ends the file", "@DATABEGIN 1\r\n\x1a@DATAEND\r\n", ReadOutcome::kEndsBeforeDataEnd,
       1, "begin 1; "},
      {"last line without a line end", "@DATABEGIN 1\r\n@DATAEND", ReadOutcome::kComplete, 1,
       "begin 1; "},
      {"CR-only line ends", "@DATABEGIN 5\r@LOGSTART\rn\r@LOGEND\r@DATAEND\r",
       ReadOutcome::kComplete, 5, "begin 5; @LOGSTART{; line n; }@LOGEND; "},
      {"LF-only file is one long line", "@DATABEGIN 5\n@DATAEND\n", ReadOutcome::kEndsBeforeDataEnd,
       0, "begin 0; "},
  };
  for (const auto& c : kCases) {
    const Reading reading = Read(c.content);
    // The row's name is printed with a mismatch, and EXPECT lets the remaining rows run.
    EXPECT_EQ(reading.outcome, c.outcome) << c.name;
    EXPECT_EQ(reading.sender, c.sender) << c.name;
    EXPECT_EQ(reading.events, c.events) << c.name;
  }
}

}  // namespace
}  // namespace tavik
