// The whole program's state for one run, owned by main and handed to every
// command; there is no other program-wide state.
#pragma once

#include <optional>
#include <string>

#include "exchange/exchange_session.h"

namespace tavik {

struct Session : ExchangeSession {
  using ExchangeSession::ExchangeSession;

  // The directory TAVIK.DAT names when it holds no KEZA.DAT (moved, or not
  // mounted): this run works without one, and the guards say which it was.
  std::optional<std::string> absentHostDir;
};

}  // namespace tavik
