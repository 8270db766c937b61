// A test fixture with a fresh world and an exchange session pointed at it.
#pragma once

#include <gtest/gtest.h>

#include "exchange/exchange_session.h"
#include "fault_injecting_file_system.h"
#include "platform/posix_file_system.h"
#include "scripted_console.h"
#include "world.h"

namespace tavik::testing {

class ExchangeFixture : public ::testing::Test {
 protected:
  ExchangeFixture() {
    session.hostDir = world.hostDir();
    session.ownNumber = 2;
    for (PeerSlot& slot : session.peerSlots) ResetSlot(slot);
  }

  // Ten records with `own` as record ownNumber.
  void WritePlayerFile(const PlayerRecord& own) {
    std::string bytes;
    for (int k = 0; k < 10; ++k) {
      bytes +=
          RecordBytes(k == session.ownNumber ? own : MakeCharacter("Other" + std::to_string(k)));
    }
    world.WriteHost("PLAYER.DAT", bytes);
  }
  PlayerRecord Record(int n) { return RecordAt(world.ReadHost("PLAYER.DAT"), n); }

  World world;
  ScriptedConsole console;
  PosixFileSystem posix;
  FaultInjectingFileSystem files{posix};
  FixedClock clock;
  ExchangeSession session{console, files, clock};
};

}  // namespace tavik::testing
