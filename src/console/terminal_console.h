// The Console of a real run: a terminal or a pipe on standard input and
// output. The platform Terminal carries the bytes; the key decoder makes keys
// of them and the ANSI writer makes bytes of the console's operations.
#pragma once

#include <string>

#include "console/ansi_writer.h"
#include "console/console.h"
#include "console/key_decoder.h"
#include "platform/terminal.h"

namespace tavik {

class TerminalConsole final : public Console {
 public:
  TerminalConsole(int inputFd, int outputFd);
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;
  // Whatever way the session ends, what it wrote reaches the screen.
  ~TerminalConsole() override { Flush(); }

  void ClearScreen() override;
  void SetForeground(int colour) override { writer_.SetForeground(colour); }
  void SetBackground(int colour) override { writer_.SetBackground(colour); }
  void RestoreDefaultColours() override { writer_.ResetColours(); }
  void Write(std::string_view text) override;
  void LineEnd() override;
  unsigned char ReadKey() override;
  bool AtLineStart() const override { return atLineStart_; }
  // Writes out what the operations since the last flush gathered, in one go.
  void Flush() override;
  void HoldSignals() override;
  void ReleaseSignals() override { --holds_; }
  void EndOnPendingSignal() override;

 private:
  // Ends the session when a signal has arrived, before anything more is shown,
  // unless signals are held.
  void CheckSignals();
  [[noreturn]] void EndOnSignal(int signal);
  // The next key or escape sequence at the front of the input, waiting while
  // the bytes there could still grow into a sequence.
  DecodedKey DecodeFront();

  Terminal terminal_;
  KeySource source_;
  AnsiWriter writer_;
  std::string pending_;  // input bytes not taken yet
  bool atLineStart_ = true;
  int holds_ = 0;
};

}  // namespace tavik
