// A test fixture with a fresh world and an exchange session for player 2
// pointed at it.
#pragma once

#include <string>

#include "exchange/exchange_session.h"
#include "world_fixture.h"

namespace tavik::testing {

class ExchangeFixture : public SessionFixture<ExchangeSession> {
 protected:
  ExchangeFixture() { session.ownNumber = 2; }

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
};

}  // namespace tavik::testing
