// The terminal or pipe that the program talks to: raw mode for the whole run
// and the terminal given back on every way out, the signals that would end
// the program routed to a descriptor, bytes in and bytes out. What the bytes
// mean (keys, colours) is decided above this layer.
#pragma once

#include <termios.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include "platform/signals.h"

namespace tavik {

class Terminal {
 public:
  // What a wait for input ended with.
  enum class Arrival { kBytes, kNothing, kEnd, kSignal };

  // Puts a terminal on `inputFd` into raw mode and routes SIGINT, SIGTERM,
  // SIGHUP and SIGQUIT to a descriptor, so they never cut a file operation in
  // half: the program sees them when it asks for them.
  Terminal(int inputFd, int outputFd);
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  // Gives the terminal and the signals back as they were found.
  ~Terminal();

  // True when the input is a terminal, false for a pipe or a file.
  bool IsTerminal() const { return isTerminal_; }

  // Waits at most `timeoutMs` (-1: for ever) for input and appends what came
  // to `bytes`. A signal that arrives ends the wait and stays pending.
  Arrival Read(std::string& bytes, int timeoutMs);
  // A signal that has arrived and not been reported yet, else nullopt.
  std::optional<int> PendingSignal() { return signals_.Take(); }

  // Writes all the bytes; once the screen is gone, nothing more is shown.
  void Write(std::string_view bytes);

 private:
  int inputFd_;
  int outputFd_;
  SignalRoute signals_;
  struct sigaction savedPipeAction_ {};
  bool isTerminal_ = false;
  termios savedMode_{};
  bool inputEnded_ = false;
};

}  // namespace tavik
