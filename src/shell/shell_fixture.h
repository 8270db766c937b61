// A test fixture that runs whole sessions against a scripted console.
#pragma once

#include "shell/menu.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "world_fixture.h"

namespace tavik::testing {

class ShellFixture : public WorldFixture {
 protected:
  // Starts the program and runs the menu on the keys; returns the exit code.
  int RunSession(std::string keys) {
    console = ScriptedConsole(std::move(keys));
    Session fresh(console, files, clock);
    StartUp(fresh);
    const int code = RunMenu(fresh);
    last.ownNumber = fresh.ownNumber;
    last.hostDir = fresh.hostDir;
    last.gameDay = fresh.gameDay;
    last.marks = fresh.marks;
    return code;
  }
  void WriteSettings(std::string_view number, std::string_view dir) {
    world.WriteWork("tavik.dat", CrLf({number, dir}));
  }

  struct Outcome {
    std::int16_t ownNumber = 0;
    std::string hostDir;
    std::int16_t gameDay = 0;
    HighWaterMarks marks;
  } last;
};

}  // namespace tavik::testing
