/*
 * Blocks the routed signals, then looks for them among the pending ones without taking any.
 */
#include "platform/exit_signals.h"

#include <csignal>

#include "platform/signals.h"

namespace tavik {

SignalsHeldToExit::SignalsHeldToExit() {
  const sigset_t routed = RoutedSignalSet();
  // A blocked signal stays pending, where Arrived finds it.
  sigprocmask(SIG_BLOCK, &routed, nullptr);
}

bool SignalsHeldToExit::Arrived() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (const int signal : kRoutedSignals) {
    if (sigismember(&pending, signal) == 1) return true;
  }
  return false;
}

}  // namespace tavik
