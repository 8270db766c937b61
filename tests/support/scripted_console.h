// A Console for tests: keys come from a string and everything written is
// recorded as coloured runs, so a test can say "Player number is white,
// ': ' dark grey".
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace tavik::testing {

struct ColouredRun {
  std::string text;
  int foreground;
  int background;
  bool operator==(const ColouredRun&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const ColouredRun& run) {
    return out << '"' << run.text << "\" fg " << run.foreground << " bg " << run.background;
  }
};

class ScriptedConsole final : public Console {
 public:
  explicit ScriptedConsole(std::string keys = {}) : keys_(std::move(keys)) {}

  void AddKeys(std::string_view keys) { keys_.append(keys); }

  void ClearScreen() override;
  void SetForeground(int colour) override { foreground_ = colour; }
  void SetBackground(int colour) override { background_ = colour; }
  void RestoreDefaultColours() override;
  void Write(std::string_view text) override;
  void LineEnd() override;
  // The next scripted key; Ctrl-C is the break, no key left the end of input.
  unsigned char ReadKey() override;
  bool AtLineStart() const override { return atLineStart_; }
  void HoldSignals() override;
  void ReleaseSignals() override { --holds_; }

  // Acts as if a signal (SIGTERM) arrived right after the first write of
  // exactly `text`: the session ends at the next read or write that is not
  // held.
  void SignalAfterWriting(std::string text) { signalAfter_ = std::move(text); }

  // Everything written since the last clear screen, line ends as "\n".
  const std::string& Screen() const { return screen_; }
  // Everything written in the whole session; a clear screen shows as "\f".
  const std::string& Transcript() const { return transcript_; }
  // The coloured runs since the last clear screen (line ends not included).
  const std::vector<ColouredRun>& Runs() const { return runs_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  std::size_t KeysLeft() const { return keys_.size() - next_; }
  int ClearCount() const { return clears_; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  std::string screen_;
  std::string transcript_;
  std::vector<ColouredRun> runs_;
  int foreground_ = 7;
  int background_ = 0;
  bool atLineStart_ = true;
  int clears_ = 0;
  std::string signalAfter_;
  bool signalled_ = false;
  int holds_ = 0;

  void EndIfSignalled() const;
};

}  // namespace tavik::testing
