// Wires the real console, file system and clock together and runs Tavik.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "console/terminal_console.h"
#include "platform/clock.h"
#include "platform/posix_file_system.h"
#include "shell/menu.h"
#include "shell/startup.h"

int main() {
  constexpr int kExitFailed = 255;
  try {
    tavik::PosixFileSystem files;
    tavik::SystemClock clock;
    tavik::TerminalConsole console(STDIN_FILENO, STDOUT_FILENO);
    tavik::Session session(console, files, clock);
    tavik::StartUp(session);
    return tavik::RunMenu(session);
  } catch (const std::exception& error) {
    // The console is gone by now, so the terminal has been given back.
    std::fprintf(stderr, "tavik: %s\n", error.what());
    return kExitFailed;
  }
}
