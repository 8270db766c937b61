// The last instants of the program: from main's first line to the exit, the
// signals that end the program are blocked wherever no SignalRoute takes
// them, so that no default action can end it once the console has taken
// its last look, and one that came late still makes the exit status.
#pragma once

namespace tavik {

class SignalsHeldToExit {
 public:
  // Blocks the routed signals for the rest of the process. They are never
  // unblocked again: unblocking at the end would deliver a late one and end
  // the program by its default action after all.
  SignalsHeldToExit();
  SignalsHeldToExit(const SignalsHeldToExit&) = delete;
  SignalsHeldToExit& operator=(const SignalsHeldToExit&) = delete;

  // Whether a routed signal has arrived and not been taken. The process ends
  // without taking it, so it costs nothing but the exit status.
  bool Arrived() const;
};

}  // namespace tavik
