// The Console of a real run: a terminal or a pipe on standard input and
// output, through the platform Terminal.
#pragma once

#include "console/console.h"
#include "platform/terminal.h"

namespace tavik {

class TerminalConsole final : public Console {
 public:
  TerminalConsole(int inputFd, int outputFd) : terminal_(inputFd, outputFd) {}

  void ClearScreen() override;
  void SetForeground(int colour) override { terminal_.SetForeground(colour); }
  void SetBackground(int colour) override { terminal_.SetBackground(colour); }
  void RestoreDefaultColours() override { terminal_.ResetColours(); }
  void Write(std::string_view text) override;
  void LineEnd() override;
  unsigned char ReadKey() override;
  bool AtLineStart() const override { return atLineStart_; }
  void HoldSignals() override;
  void ReleaseSignals() override { --holds_; }

 private:
  // Ends the session when a signal has arrived, before anything more is shown,
  // unless signals are held.
  void CheckSignals();
  [[noreturn]] void EndOnSignal(int signal);

  Terminal terminal_;
  bool atLineStart_ = true;
  int holds_ = 0;
};

}  // namespace tavik
