// The fixtures of tests that run commands on a world on disk: a fresh world,
// a scripted console, the real file system behind one that fails on purpose
// when a test asks it to, and a clock that stands still.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fault_injecting_file_system.h"
#include "hostdata/host_session.h"
#include "platform/posix_file_system.h"
#include "scripted_console.h"
#include "world.h"

namespace tavik::testing {

class WorldFixture : public ::testing::Test {
 protected:
  World world;
  ScriptedConsole console;
  PosixFileSystem posix;
  FaultInjectingFileSystem files{posix};
  FixedClock clock;
};

// A world and a session of the given kind pointed at its game directory,
// with every peer slot reset.
template <typename SessionType>
class SessionFixture : public WorldFixture {
 protected:
  SessionFixture() {
    session.hostDir = world.hostDir();
    for (PeerSlot& slot : session.peerSlots) ResetSlot(slot);
  }

  SessionType session{console, files, clock};
};

using HostFixture = SessionFixture<HostSession>;

}  // namespace tavik::testing
