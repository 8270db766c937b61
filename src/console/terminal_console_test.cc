// The terminal console over pipes: when its bytes reach the screen, how keys
// come from a pipe, and how a signal or Ctrl-C ends the session.
#include "console/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "console/screen_rhythm.h"

namespace tavik {
namespace {

// A console between two pipes: Type plays the keyboard and Screen reads what was written. It owns
// the four descriptors, and the console borrows one end of each pipe.
class PipeConsole {
 public:
  PipeConsole() {
    EXPECT_EQ(pipe(input_), 0);
    EXPECT_EQ(pipe(output_), 0);
    // The write end stays open, so a blocking read on the empty pipe would wait forever; this way
    // Screen can read until nothing is left.
    fcntl(output_[0], F_SETFL, O_NONBLOCK);
    console_ = std::make_unique<TerminalConsole>(input_[0], output_[1]);
  }
  ~PipeConsole() {
    // The console goes first, because its destructor still flushes to output_[1].
    console_.reset();
    for (const int fd : {input_[0], input_[1], output_[0], output_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  PipeConsole(const PipeConsole&) = delete;
  PipeConsole& operator=(const PipeConsole&) = delete;

  TerminalConsole& Console() { return *console_; }
  void End() { console_.reset(); }

  void Type(std::string_view keys) {
    EXPECT_EQ(write(input_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void EndInput() {
    close(input_[1]);
    // Keeps the destructor from closing the same descriptor a second time.
    input_[1] = -1;
  }
  // The bytes that have reached the screen since the last call.
  std::string Screen() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    // On an empty pipe the non-blocking read returns -1, which ends the loop.
    while ((n = read(output_[0], buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  std::unique_ptr<TerminalConsole> console_;
};

// Runs a step that has to throw SessionEnded and tells how the session ended. A step that returns
// normally fails the test, and the value returned after that has no meaning.
SessionEnd EndOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const SessionEnded& ended) {
    return ended.how;
  }
  ADD_FAILURE() << "the session did not end";
  return SessionEnd::kEndOfInput;
}

TEST(TerminalConsoleTest, OutputWaitsForTheKeyReadAndGoesOutWhole) {
  PipeConsole pipes;
  TerminalConsole& console = pipes.Console();
  console.ClearScreen();
  console.SetForeground(15);
  console.Write("Tavik");
  console.LineEnd();
  console.SetForeground(3);
  console.Write("Your command: ");
  EXPECT_EQ(pipes.Screen(), "") << "nothing before the key read";
  pipes.Type("q");
  // ReadKey flushes first and then takes the q that is already waiting in the pipe.
  EXPECT_EQ(console.ReadKey(), 'q');
  // Colour 3 comes out as 36, not 33: the console counts cyan as 3, ANSI as 6.
  EXPECT_EQ(pipes.Screen(), "\x1b[2J\x1b[H\x1b[97mTavik\r\n\x1b[36mYour command: ");
}

TEST(TerminalConsoleTest, AProgressTextIsOnTheScreenBeforeItsStepRuns) {
  PipeConsole pipes;
  TerminalConsole& console = pipes.Console();
  console.LineEnd();
  ShowProgress(console, "`0Reading datafile...");
  // No key was read, so the text is out because ShowProgress flushed it, with its colour mark
  // turned into an escape sequence.
  EXPECT_EQ(pipes.Screen(), "\r\n\x1b[92mReading datafile...");
  console.Write("Done");
  console.LineEnd();
  // Neither Write nor LineEnd flushes, so "Done" is still in memory.
  EXPECT_EQ(pipes.Screen(), "");
  pipes.End();
  EXPECT_EQ(pipes.Screen(), "Done\r\n") << "written when the console ends";
}

TEST(TerminalConsoleTest, APipeGivesEveryByteAsAKey) {
  PipeConsole pipes;
  // A terminal sends these sequences for the right arrow and F1; from a pipe their bytes must come
  // through one by one.
  pipes.Type("a\x1b[C\x1bOPb");
  // Closing the input is what ends the endless read loop below, once the last byte has been taken.
  pipes.EndInput();
  std::string keys;
  EXPECT_EQ(EndOf([&] {
              for (;;) keys.push_back(static_cast<char>(pipes.Console().ReadKey()));
            }),
            SessionEnd::kEndOfInput);
  EXPECT_EQ(keys, "a\x1b[C\x1bOPb");
}

TEST(TerminalConsoleTest, CtrlCIsTheBreak) {
  PipeConsole pipes;
  pipes.Console().Write("Enter filename: ");
  // The x behind the Ctrl-C is not delivered, as the break throws first.
  pipes.Type("\x03x");
  EXPECT_EQ(EndOf([&] { pipes.Console().ReadKey(); }), SessionEnd::kBreak);
  EXPECT_EQ(pipes.Screen(), "Enter filename: ^C\r\n");
}

TEST(TerminalConsoleTest, ASignalEndsTheSessionAtTheNextWriteThatIsNotHeld) {
  const struct {
    int signal;
    SessionEnd end;
    std::string_view lastBytes;
  } kSignals[] = {
      {SIGINT, SessionEnd::kBreak, "^C\r\n"},
      {SIGTERM, SessionEnd::kSignal, ""},
      {SIGHUP, SessionEnd::kSignal, ""},
      {SIGQUIT, SessionEnd::kSignal, ""},
  };
  for (const auto& s : kSignals) {
    // Each signal needs a new console, since the session of the one before has ended.
    PipeConsole pipes;
    TerminalConsole& console = pipes.Console();
    console.Write("before");
    {
      // While the hold lives, the write below passes although a signal is pending. Once it is
      // released, the next write throws.
      const SignalHold hold(console);
      ASSERT_EQ(raise(s.signal), 0);
      console.Write(" held");
    }
    EXPECT_EQ(EndOf([&] { console.Write(" after"); }), s.end) << s.signal;
    pipes.End();
    // " after" is missing because Write checks for signals before it gathers its text. Only SIGINT
    // adds ^C and a line end.
    EXPECT_EQ(pipes.Screen(), "before held" + std::string(s.lastBytes)) << s.signal;
  }
}

TEST(TerminalConsoleTest, HoldingEndsTheSessionWhenASignalHasArrived) {
  PipeConsole pipes;
  // The console has to exist before this, because the default action of SIGTERM would end the test
  // process.
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(EndOf([&] { pipes.Console().HoldSignals(); }), SessionEnd::kSignal);
}

// The q is already waiting, yet the signal wins: ReadKey asks for signals before it looks at its
// input, whatever the hold count.
TEST(TerminalConsoleTest, AKeyReadEndsTheSessionOnASignalEvenWhenHeld) {
  PipeConsole pipes;
  pipes.Type("q");
  pipes.Console().HoldSignals();
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_EQ(EndOf([&] { pipes.Console().ReadKey(); }), SessionEnd::kSignal);
}

}  // namespace
}  // namespace tavik
