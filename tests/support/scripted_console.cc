/*
 * Plays a console session from a string of keys and records the output three ways: the present
 * screen, the whole transcript and the coloured runs. A session ends by a SessionEnded exception,
 * thrown for a signal, a break or the end of the keys.
 */
#include "scripted_console.h"

namespace tavik::testing {

void ScriptedConsole::EndIfSignalled() const {
  if (signalled_ && holds_ == 0) throw SessionEnded{SessionEnd::kSignal};
}

// Checks before counting the hold, so a signal already pending with no hold in force ends the
// session here.
void ScriptedConsole::HoldSignals() {
  EndIfSignalled();
  ++holds_;
}

void ScriptedConsole::ClearScreen() {
  EndIfSignalled();
  screen_.clear();
  runs_.clear();
  transcript_ += '\f';
  atLineStart_ = true;
  ++clears_;
}

void ScriptedConsole::RestoreDefaultColours() {
  foreground_ = 7;
  background_ = 0;
}

void ScriptedConsole::Write(std::string_view text) {
  if (text.empty()) return;
  EndIfSignalled();
  screen_.append(text);
  transcript_.append(text);
  if (!runs_.empty() && runs_.back().foreground == foreground_ &&
      runs_.back().background == background_) {
    runs_.back().text.append(text);
  } else {
    runs_.push_back({std::string(text), foreground_, background_});
  }
  atLineStart_ = false;
  // The text is recorded before the signal is raised, and the trigger is cleared so that it fires
  // once.
  if (!signalAfter_.empty() && text == signalAfter_) {
    signalled_ = true;
    signalAfter_.clear();
  }
}

void ScriptedConsole::LineEnd() {
  EndIfSignalled();
  screen_ += '\n';
  transcript_ += '\n';
  // A line end separates runs, so "abc" and "def" on two lines stay apart.
  runs_.push_back({"\n", foreground_, background_});
  atLineStart_ = true;
}

unsigned char ScriptedConsole::ReadKey() {
  if (signalled_) throw SessionEnded{SessionEnd::kSignal};
  if (next_ >= keys_.size()) throw SessionEnded{SessionEnd::kEndOfInput};
  const auto key = static_cast<unsigned char>(keys_[next_++]);
  if (key == 3) {
    Write("^C");
    LineEnd();
    throw SessionEnded{SessionEnd::kBreak};
  }
  return key;
}

}  // namespace tavik::testing
