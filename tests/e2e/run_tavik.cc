/*
 * Runs the program in a forked child with redirected streams, then returns its exit status and the
 * bytes it wrote. The menu route feeds keys from a file and captures standard output alone; the
 * command route reads /dev/null and captures standard output and standard error apart. A child
 * ended by a signal reports the negated signal number. ReadScreen replays captured bytes into a
 * Screen whose current colours the helpers share, so pending text must be added before a colour
 * changes.
 */
#include "run_tavik.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

#include "temp_dir.h"

namespace tavik::e2e {
namespace {

// DOS colour for each ANSI colour digit.
constexpr int kDosColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Text in unchanged colours extends the last run, so a redundant colour sequence does not split
// it. A "\n" run is never extended, which keeps line ends separate.
void AddText(Screen& screen, const std::string& text) {
  if (text.empty()) return;
  if (screen.lines.empty()) screen.lines.emplace_back();
  screen.lines.back() += text;
  screen.transcript += text;
  if (!screen.runs.empty() && screen.runs.back().text != "\n" &&
      screen.runs.back().foreground == screen.foreground &&
      screen.runs.back().background == screen.background) {
    screen.runs.back().text += text;
  } else {
    screen.runs.push_back({text, screen.foreground, screen.background});
  }
}

// Applies parameters left to right: "0;91" first resets to 7 on 0, then sets the foreground to
// kDosColour[1] + 8 = 12. An empty string still takes one pass, and atoi makes it 0, a reset.
void ApplySgr(Screen& screen, const std::string& params) {
  std::size_t start = 0;
  while (start <= params.size()) {
    const std::size_t end = std::min(params.find(';', start), params.size());
    const int p = std::atoi(params.substr(start, end - start).c_str());
    if (p == 0) {
      screen.foreground = 7;
      screen.background = 0;
      screen.sawReset = true;
    } else if (p >= 30 && p <= 37) {
      screen.foreground = kDosColour[p - 30];
    } else if (p >= 90 && p <= 97) {
      screen.foreground = kDosColour[p - 90] + 8;
    } else if (p >= 40 && p <= 47) {
      screen.background = kDosColour[p - 40];
    } else {
      ADD_FAILURE() << "unexpected SGR parameter " << p;
    }
    start = end + 1;
  }
}

// The argument vector of `tavik ARGUMENTS...`, pointing into `arguments`.
std::vector<char*> ArgumentVector(std::string& name, std::vector<std::string>& arguments) {
  std::vector<char*> argv{name.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

std::string TavikBinary() {
  const char* binary = std::getenv("TAVIK_BINARY");
  return binary ? binary : "build/tavik";
}

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  // A PATH of "/usr/bin::/bin" tries /usr/bin, the current directory, then /bin; an unset PATH
  // counts as one empty entry.
  while (true) {
    const std::size_t colon = rest.find(':');
    // An empty entry means the current directory.
    std::string candidate(rest.substr(0, colon));
    if (candidate.empty()) candidate = ".";
    candidate.append("/").append(name);
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

ProgramRun RunTavik(const std::string& dir, const std::string& keys,
                    const std::vector<std::string>& arguments) {
  return StartedTavik(dir, keys, arguments).Wait();
}

StartedTavik::StartedTavik(const std::string& dir, const std::string& keys,
                           const std::vector<std::string>& arguments)
    : io_(std::make_unique<testing::TempDir>()) {
  testing::WriteFile(*io_ / "keys", keys);
  const std::string in = *io_ / "keys";
  const std::string out = *io_ / "screen";
  const std::string binary = TavikBinary();
  std::string name = "tavik";
  // Copied before the fork because argv points into these strings until execv. The child's
  // standard error stays that of the test.
  std::vector<std::string> copies = arguments;
  const std::vector<char*> argv = ArgumentVector(name, copies);
  pid_ = fork();
  if (pid_ == 0) {
    const int input = open(in.c_str(), O_RDONLY);
    const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(input, 0);
    dup2(output, 1);
    // 126 means the directory could not be entered, 127 that the program could not be started.
    // _exit skips the test process's exit handlers and leaves its copied stdio buffers unflushed.
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
}

StartedTavik::~StartedTavik() {
  if (pid_ > 0) Kill();
}

ProgramRun StartedTavik::Wait() {
  int status = 0;
  if (pid_ > 0) waitpid(pid_, &status, 0);
  // Keeps the destructor and a later Kill from signalling a process number that has already been
  // reaped.
  pid_ = -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status),
          testing::ReadFile(*io_ / "screen")};
}

// A child that has ended but was not yet waited for is unaffected by the signal, so its real exit
// status comes back.
ProgramRun StartedTavik::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  return Wait();
}

CommandRun RunTavikCommand(const std::string& dir, const std::vector<std::string>& arguments) {
  return RunTavikCommandUnder({}, dir, arguments);
}

CommandRun RunTavikCommandUnder(const std::vector<std::string>& launcher, const std::string& dir,
                                const std::vector<std::string>& arguments) {
  testing::TempDir io;
  std::vector<std::string> words = launcher;
  // Without a launcher argv[0] is plain "tavik" and execv gets the path; with one, the path is
  // itself a word, so {"tracer", "-f"} and {"export"} run tracer -f PATH export.
  std::string name = launcher.empty() ? "tavik" : TavikBinary();
  words.push_back(name);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::string first = words.front();
  std::vector<std::string> rest(words.begin() + 1, words.end());
  const std::vector<char*> argv = ArgumentVector(first, rest);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int error = open((io / "error").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(error, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (launcher.empty()) {
      const std::string binary = TavikBinary();
      execv(binary.c_str(), argv.data());
    } else {
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status),
          testing::ReadFile(io / "out"), testing::ReadFile(io / "error")};
}

Screen ReadScreen(const std::string& output) {
  Screen screen;
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\x1b') {
      AddText(screen, text);
      text.clear();
      const std::size_t final = output.find_first_of("mJH", i + 2);
      if (output.compare(i, 2, "\x1b[") != 0 || final == std::string::npos) {
        ADD_FAILURE() << "unexpected escape at " << i;
        continue;
      }
      const std::string params = output.substr(i + 2, final - i - 2);
      if (output[final] == 'm') {
        ApplySgr(screen, params);
      } else if (output[final] == 'J') {
        EXPECT_EQ(params, "2");
        EXPECT_EQ(output.compare(final + 1, 3, "\x1b[H"), 0) << "clear screen homes the cursor";
        screen.lines.clear();
        screen.runs.clear();
        screen.transcript += '\f';
        ++screen.clears;
        // Lands on the H of the homing sequence; the loop's ++i then moves past it.
        i = final + 3;
        continue;
      } else {
        ADD_FAILURE() << "cursor movement outside a clear screen";
      }
      i = final;
    } else if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
      AddText(screen, text);
      text.clear();
      // A line end before any text still closes a first, empty line, so "\r\n" alone gives two
      // empty lines.
      if (screen.lines.empty()) screen.lines.emplace_back();
      screen.lines.emplace_back();
      screen.runs.push_back({"\n", screen.foreground, screen.background});
      screen.transcript += '\n';
      ++i;
    } else {
      // A CR without LF, or an LF without CR, lands here and stays in the text as it is.
      text += c;
    }
  }
  AddText(screen, text);
  return screen;
}

}  // namespace tavik::e2e
