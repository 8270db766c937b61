// Takes the signals that would end the program out of their default action,
// so that none can cut a file operation in half: while a SignalRoute lives,
// each one that arrives only makes a descriptor readable, and the program
// ends at a moment of its own choosing. Two implementations, chosen when the
// program is configured: signalfd on Linux, a self-pipe written by a signal
// handler everywhere else.
#pragma once

#include <csignal>
#include <memory>
#include <optional>

namespace tavik {

// The signals that a user or the system sends to end the program.
inline constexpr int kRoutedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The same signals as a set, for masks.
inline sigset_t RoutedSignalSet() {
  sigset_t routed;
  sigemptyset(&routed);
  for (const int signal : kRoutedSignals) sigaddset(&routed, signal);
  return routed;
}

class SignalRoute {
 public:
  SignalRoute();
  SignalRoute(const SignalRoute&) = delete;
  SignalRoute& operator=(const SignalRoute&) = delete;
  // The signals are handled again as they were before.
  ~SignalRoute();

  // Readable while a routed signal waits to be taken; -1 when the route could
  // not be set up.
  int Fd() const;
  // The oldest routed signal that has arrived and not been taken, else nullopt.
  std::optional<int> Take();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavik
