// The Console of the batch commands: the lines a menu command shows, for a
// script or a log rather than a screen. No colours, no cleared screens, each
// line ended by a single LF, key waits that return at once, and the lines
// that report a failure or a refusal on a stream of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/console.h"

namespace tavik {

class PlainConsole final : public Console {
 public:
  // The oldest signal that has arrived and not been taken yet, if any.
  using SignalPoll = std::function<std::optional<int>()>;

  // Writes the ordinary lines to `outFd` and the error lines to `errorFd`.
  PlainConsole(int outFd, int errorFd, SignalPoll pendingSignal);

  void ClearScreen() override {}
  void SetForeground(int /*colour*/) override {}
  void SetBackground(int /*colour*/) override {}
  void RestoreDefaultColours() override {}
  void Write(std::string_view text) override;
  void LineEnd() override;
  // Returns Enter at once: nobody is there to press a key.
  unsigned char ReadKey() override;
  bool AtLineStart() const override { return Current().atLineStart; }
  void HoldSignals() override;
  void ReleaseSignals() override { --holds_; }
  void EndOnPendingSignal() override;
  void BeginErrorLines() override;
  void EndErrorLines() override;
  void BeginMutedLines() override { ++mutedDepth_; }
  void EndMutedLines() override { --mutedDepth_; }
  void WriteForLog(std::string_view text) override { Write(text); }

 private:
  // One output stream. Empty lines only separate: none comes first, and
  // never two in a row, so the spacing of a screen below the menu does not
  // become runs of empty lines in a log.
  struct Stream {
    int fd;
    bool atLineStart = true;
    bool wroteLine = false;      // a line with text has been written
    bool lastLineEmpty = false;  // the last line written was an empty one
  };

  Stream& Current() { return errorDepth_ > 0 ? error_ : out_; }
  bool Muted() const { return mutedDepth_ > 0 && errorDepth_ == 0; }
  const Stream& Current() const { return errorDepth_ > 0 ? error_ : out_; }
  // A line left open on one stream is ended before the other one is written.
  void CloseLine(Stream& stream);
  void Emit(Stream& stream, std::string_view bytes);
  void CheckSignals();
  [[noreturn]] void EndOnSignal(int signal);

  Stream out_;
  Stream error_;
  SignalPoll pendingSignal_;
  int errorDepth_ = 0;
  int mutedDepth_ = 0;
  int holds_ = 0;
};

}  // namespace tavik
