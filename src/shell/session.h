// The whole program's state for one run, owned by main and handed to every
// command; there is no other program-wide state.
#pragma once

#include "exchange/exchange_session.h"

namespace tavik {

struct Session : ExchangeSession {
  using ExchangeSession::ExchangeSession;
};

}  // namespace tavik
