// Wires the real console, file system and clock together and runs Tavik:
// the menu when started without arguments, a batch command otherwise.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "console/plain_console.h"
#include "console/terminal_console.h"
#include "platform/clock.h"
#include "platform/exit_signals.h"
#include "platform/posix_file_system.h"
#include "platform/terminal.h"
#include "shell/batch_commands.h"
#include "shell/menu.h"
#include "shell/startup.h"

namespace {

int RunMenuProgram() {
  tavik::PosixFileSystem files;
  tavik::SystemClock clock;
  tavik::TerminalConsole console(STDIN_FILENO, STDOUT_FILENO);
  tavik::Session session(console, files, clock);
  tavik::StartUp(session);
  const int status = tavik::RunMenu(session);
  console.EndOnPendingSignal();
  return status;
}

std::optional<int> RunBatchProgram(const std::vector<std::string_view>& arguments) {
  tavik::PosixFileSystem files;
  tavik::SystemClock clock;
  // The terminal here only takes the signals in hand (no input is read, so
  // no terminal is put into raw mode): they end the command between file
  // operations, never within one.
  tavik::Terminal signals(-1, STDOUT_FILENO);
  tavik::PlainConsole console(STDOUT_FILENO, STDERR_FILENO,
                              [&signals] { return signals.PendingSignal(); });
  tavik::Session session(console, files, clock);
  const std::optional<int> status = tavik::RunBatch(arguments, session);
  // A signal during the last file operations, with nothing written after
  // them, ends the command here.
  console.EndOnPendingSignal();
  return status;
}

int RunProgram(int argc, char** argv) {
  try {
    if (argc <= 1) return RunMenuProgram();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // -C DIR alone: the menu, in DIR, once the batch side has changed there.
    if (const auto status = RunBatchProgram(arguments)) return *status;
    return RunMenuProgram();
  } catch (const tavik::SessionEnded&) {
    // The start-up's recovery can wait for a key before the menu runs, and
    // the menu catches only the ends that come after it.
    return tavik::kExitBroken;
  } catch (const std::exception& error) {
    // The console is gone by now, so the terminal has been given back.
    std::fprintf(stderr, "tavik: %s\n", error.what());
    return tavik::kExitBroken;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // From here to the exit no routed signal can end the program by its
  // default action: one that the console no longer saw, after its last look
  // or while its route was being taken down, still ends it with 255.
  const tavik::SignalsHeldToExit lateSignals;
  const int status = RunProgram(argc, argv);
  return lateSignals.Arrived() ? tavik::kExitBroken : status;
}
