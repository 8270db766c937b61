#include "console/terminal_console.h"

#include <csignal>

namespace tavik {
namespace {

constexpr unsigned char kCtrlC = 3;

}  // namespace

void TerminalConsole::EndOnSignal(int signal) {
  if (signal == SIGINT) {
    terminal_.WriteText("^C");
    terminal_.LineEnd();
    throw SessionEnded{SessionEnd::kBreak};
  }
  throw SessionEnded{SessionEnd::kSignal};
}

void TerminalConsole::CheckSignals() {
  if (holds_ > 0) return;
  if (const auto signal = terminal_.PendingSignal()) EndOnSignal(*signal);
}

void TerminalConsole::HoldSignals() {
  CheckSignals();
  ++holds_;
}

void TerminalConsole::ClearScreen() {
  CheckSignals();
  terminal_.ClearScreen();
  atLineStart_ = true;
}

void TerminalConsole::Write(std::string_view text) {
  if (text.empty()) return;
  CheckSignals();
  terminal_.WriteText(text);
  atLineStart_ = false;
}

void TerminalConsole::LineEnd() {
  CheckSignals();
  terminal_.LineEnd();
  atLineStart_ = true;
}

unsigned char TerminalConsole::ReadKey() {
  const Terminal::Input input = terminal_.ReadKey();
  switch (input.kind) {
    case Terminal::Input::Kind::kSignal:
      EndOnSignal(input.signal);
    case Terminal::Input::Kind::kEnd:
      throw SessionEnded{SessionEnd::kEndOfInput};
    case Terminal::Input::Kind::kByte:
      break;
  }
  if (input.byte == kCtrlC) EndOnSignal(SIGINT);
  return input.byte;
}

}  // namespace tavik
