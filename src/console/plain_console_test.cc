/*
 * Runs PlainConsole, alone and through the reporting helpers, against two unnamed files that stand
 * for the ordinary and the error stream, and compares the exact bytes each received. The helpers
 * ask for the line ends and key waits of a screen; the tests pin how the console thins these out,
 * keeps the lines of the two streams apart and ends the session on a signal. A scripted screen is
 * the counterpart where log and screen differ.
 */
#include "console/plain_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "scripted_console.h"

namespace tavik {
namespace {

// A file without a name that collects what one stream gets.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() { std::fclose(file_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  int Fd() const { return fileno(file_); }
  std::string Text() const {
    std::string text;
    char buffer[256];
    // pread leaves the file position alone, which the console's own writes advance, so a test can
    // read the text and go on writing. Those writes go to the descriptor and not through stdio, so
    // nothing needs flushing first.
    for (off_t at = 0;;) {
      const ssize_t n = pread(Fd(), buffer, sizeof buffer, at);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  std::FILE* file_;
};

struct PlainConsoleTest : ::testing::Test {
  Capture out;
  Capture error;
  std::optional<int> signal;
  // The files are declared before the console because its initialiser needs their descriptors. The
  // poll hands a signal over once and clears it, so one signal ends the session once.
  PlainConsole console{out.Fd(), error.Fd(),
                       [this] { return std::exchange(signal, std::nullopt); }};
};

TEST_F(PlainConsoleTest, ColoursGoAndEachLineEndsInOneLineFeed) {
  console.ClearScreen();
  WriteColour(console, "`0Exporting player 3's data...");
  WriteColourLine(console, "Done");
  console.LineEnd();
  WriteColourLine(console, "`!Export complete`8: `7TKDATA.OUT");
  WaitForKey(console);
  EXPECT_EQ(out.Text(), "Exporting player 3's data...Done\n\nExport complete: TKDATA.OUT\n");
  EXPECT_EQ(error.Text(), "");
}

// A log names the file with its directory and the system's reason after the
// screen's text; a screen shows only its text.
TEST_F(PlainConsoleTest, AFailureTellsWhereAndWhyAfterTheScreensText) {
  const Status denied = Status::Failed(FileOperation::kWriting, "tavikl.dat",
                                       {"/home/a/tavik/tavikl.dat", "Permission denied"});
  ReportFailureOnOwnLine(console, denied);
  ShowProgress(console, "`0Exporting...");
  ShowFailure(console, Status::Failed(FileOperation::kReading, "time.dat", {"/g/time.dat", ""}));
  ShowFailureMessage(console, Status::Failed(FileOperation::kDeleting, "mail3.dat"));
  // ShowFailureMessage asks for two line ends, but the second is dropped because the first has
  // already written an empty line. A path without a reason stands alone in the brackets; with
  // neither there are no brackets.
  EXPECT_EQ(error.Text(),
            "Error writing TAVIKL.DAT! (/home/a/tavik/tavikl.dat: Permission denied)\n"
            "\nError reading TIME.DAT! (/g/time.dat)\n\nError deleting MAIL3.DAT!\n");

  testing::ScriptedConsole screen;
  ReportFailureOnOwnLine(screen, denied);
  EXPECT_EQ(screen.Transcript(), "Error writing TAVIKL.DAT!\n");
}

TEST(FailureNaming, APrivateCopysFailureIsShownAsTheFileTheUserKnows) {
  const Status copy = Status::Failed(FileOperation::kReading, "tavikx.dat",
                                     {"/home/a/tavik/tavikx.dat", "Input/output error"});
  // Naming replaces both the file name and the path, while the reason has to survive.
  const Status shown = copy.Naming("TKDATA.30A", "/sync/tavik/TKDATA.30A");
  EXPECT_EQ(FailureText(shown), "`@Error reading TKDATA.30A!");
  EXPECT_EQ(FailureDetailText(shown), " (/sync/tavik/TKDATA.30A: Input/output error)");
}

TEST_F(PlainConsoleTest, EmptyLinesOnlySeparate) {
  // A command starts with two line ends below the menu's prompt; on its own
  // there is nothing to end or to keep apart from.
  console.LineEnd();
  console.LineEnd();
  console.Write("one");
  console.LineEnd();
  console.LineEnd();
  console.LineEnd();
  console.LineEnd();
  console.Write("two");
  console.LineEnd();
  // After "one" the first line end closes the line, the second writes the empty one and the other
  // two are dropped.
  EXPECT_EQ(out.Text(), "one\n\ntwo\n");
}

TEST_F(PlainConsoleTest, FailuresAndRefusalsGoToTheErrorStream) {
  WriteColour(console, "`0Reading datafile...");
  // The empty line that FailProgress asks for is dropped, as the error stream has no line yet; the
  // one before ShowMessage's text is kept.
  FailProgress(console, "`@Error writing BAR.TXT!");
  ShowMessage(console, "`@You must set your player number first!");
  console.Write("Half a line");
  ReportOnOwnLine(console, "`@Error writing TAVIKL.DAT!");
  console.Write("on");
  console.LineEnd();
  EXPECT_EQ(out.Text(), "Reading datafile...Error\nHalf a line\non\n");
  EXPECT_EQ(error.Text(),
            "Error writing BAR.TXT!\n\nYou must set your player number first!\n"
            "Error writing TAVIKL.DAT!\n");
}

TEST_F(PlainConsoleTest, ALineLeftOpenIsEndedBeforeTheOtherStreamIsWritten) {
  console.Write("Working...");
  {
    const ErrorLines lines(console);
    console.Write("a refusal without a line end");
  }
  console.Write("next");
  console.LineEnd();
  EXPECT_EQ(out.Text(), "Working...\nnext\n");
  EXPECT_EQ(error.Text(), "a refusal without a line end\n");
}

TEST_F(PlainConsoleTest, ControlBytesCannotDriveATerminal) {
  console.Write(std::string("a\x1b[2Jb\tc\x7f\r\n", 11));
  console.LineEnd();
  // CR and LF inside a text are control bytes too, so together with DEL they give three question
  // marks; the line feed comes from LineEnd.
  EXPECT_EQ(out.Text(), "a?[2Jb\tc???\n");
}

TEST_F(PlainConsoleTest, KeyWaitsReturnAtOnce) {
  EXPECT_EQ(console.ReadKey(), 13);
  EXPECT_EQ(ReadLineFromConsole(console), "");
}

TEST_F(PlainConsoleTest, ASignalEndsTheSessionAtTheNextWriteUnlessHeld) {
  console.Write("Importing...");
  {
    const SignalHold hold(console);
    // Set only after the hold has begun, since taking a hold with a signal already pending ends
    // the session there.
    signal = SIGTERM;
    console.Write("Done");  // held: the step finishes
    console.LineEnd();
  }
  try {
    console.Write("more");
    FAIL() << "the signal did not end the session";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.how, SessionEnd::kSignal);
  }
  signal = SIGINT;
  try {
    console.ReadKey();
    FAIL() << "the break did not end the session";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.how, SessionEnd::kBreak);
  }
  // A log gets no "^C": the echo is for a person at a terminal.
  EXPECT_EQ(out.Text(), "Importing...Done\n");
}

}  // namespace
}  // namespace tavik
