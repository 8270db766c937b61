// Runs the real build/tavik in a directory with keys on standard input, and
// reads back what it put on the screen.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace tavik::e2e {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // the raw bytes written to standard output
};

// The program under test, from the TAVIK_BINARY setting of the test run.
std::string TavikBinary();

// Whether an executable of that name is in a directory of PATH, for the
// tests that need a tool the machine may lack.
bool ProgramOnPath(const std::string& name);

// Runs tavik in `dir` with `keys` as its whole standard input, and with
// `arguments` after the program name (none: the menu).
ProgramRun RunTavik(const std::string& dir, const std::string& keys,
                    const std::vector<std::string>& arguments = {});

struct CommandRun {
  int exitCode = -1;
  std::string out;    // standard output
  std::string error;  // standard error
};

// Runs `tavik ARGUMENTS...` in `dir` with nothing on standard input.
CommandRun RunTavikCommand(const std::string& dir, const std::vector<std::string>& arguments);
// The same under a launcher found on the PATH (a tracer): the launcher's
// words, then the program and the arguments.
CommandRun RunTavikCommandUnder(const std::vector<std::string>& launcher, const std::string& dir,
                                const std::vector<std::string>& arguments);

// A tavik started and not yet waited for, so that a test can run several at
// once or kill one at a moment of its choosing.
class StartedTavik {
 public:
  StartedTavik(const std::string& dir, const std::string& keys,
               const std::vector<std::string>& arguments = {});
  StartedTavik(const StartedTavik&) = delete;
  StartedTavik& operator=(const StartedTavik&) = delete;
  // Waits for it, killing it first when it is still running.
  ~StartedTavik();

  // Waits for it to end.
  ProgramRun Wait();
  // Kills it with SIGKILL, as the OOM killer or a power cut ends a process,
  // and waits for it; the result's exit code is -SIGKILL when the kill found
  // it still running.
  ProgramRun Kill();

 private:
  std::unique_ptr<testing::TempDir> io_;
  pid_t pid_ = -1;
};

// A coloured stretch of text as a terminal would show it.
struct ScreenRun {
  std::string text;
  int foreground;  // DOS palette 0..15
  int background;  // 0..7
  bool operator==(const ScreenRun&) const = default;
};

// Reads SGR colour sequences, clear screen and CR LF the way a terminal
// does. Fails the test on any other escape sequence, so the program can
// never be caught sending something a terminal would act on unseen.
struct Screen {
  // The text after the last clear screen, one string per line.
  std::vector<std::string> lines;
  // The coloured runs after the last clear screen; a line end is "\n".
  std::vector<ScreenRun> runs;
  int clears = 0;
  // Everything shown, clear screens as "\f" and line ends as "\n".
  std::string transcript;
  bool sawReset = false;  // ESC[0m at some point
  int foreground = 7;
  int background = 0;
};

Screen ReadScreen(const std::string& output);

}  // namespace tavik::e2e
