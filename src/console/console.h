// The console operations the program needs, as an interface: the real
// terminal drives one, tests drive a scripted one.
#pragma once

#include <string_view>

namespace tavik {

// How a session can end other than by the quit command. Thrown by a console
// read or write; the menu loop catches it and hands it to main as the exit.
enum class SessionEnd {
  kBreak,       // Ctrl-C: "^C" has been written
  kEndOfInput,  // no more keys
  kSignal,      // SIGTERM, SIGHUP or SIGQUIT
};

struct SessionEnded {
  SessionEnd how;
};

class Console {
 public:
  virtual ~Console() = default;

  // The whole screen takes the current background; the cursor goes home.
  virtual void ClearScreen() = 0;
  virtual void SetForeground(int colour) = 0;  // 0..15
  virtual void SetBackground(int colour) = 0;  // 0..7
  // Back to the terminal's own light grey on black, as the program leaves it.
  virtual void RestoreDefaultColours() = 0;
  // Writes text at the cursor in the current colours.
  virtual void Write(std::string_view text) = 0;
  virtual void LineEnd() = 0;
  // Waits for one key and returns its byte, without echo.
  virtual unsigned char ReadKey() = 0;
  // True when nothing has been written on the cursor's line.
  virtual bool AtLineStart() const = 0;
  // Puts what has been written on the screen now, for a console that gathers
  // its output (it always does before a key read and at the end).
  virtual void Flush() {}

  // A signal ends the session at the next console read or write, which keeps
  // it from cutting a file operation in half. A command whose file steps are
  // separated by writes holds signals over them (holds nest): holding first
  // ends the session if a signal has already arrived, so the held steps never
  // start after one; while held, writes do not end it; after the last release
  // the next read or write does. A key read always does.
  virtual void HoldSignals() = 0;
  virtual void ReleaseSignals() = 0;
  // A signal that has arrived and not been taken ends the session now, held
  // or not, as a key read does. It is also the last look before the program
  // ends, for a signal that came during the last file operations, after the
  // last read or write.
  virtual void EndOnPendingSignal() {}

  // The lines written between these two calls report a failure or a refusal
  // (they nest). A screen shows them like every other line; a plain output
  // for scripts sends them apart, to the standard error.
  virtual void BeginErrorLines() {}
  virtual void EndErrorLines() {}

  // The ordinary lines written between these two calls are left out of a
  // plain output (they nest); error lines still show. For a command that
  // runs others and reports them in lines of its own (an exchange round).
  virtual void BeginMutedLines() {}
  virtual void EndMutedLines() {}

  // Writes, as it is, what only a log shows after the screen's text: where
  // and why a file operation failed. A screen keeps its text as it is and
  // writes nothing.
  virtual void WriteForLog(std::string_view /*text*/) {}
};

// Holds signals for the lifetime of a scope.
class SignalHold {
 public:
  explicit SignalHold(Console& console) : console_(console) { console_.HoldSignals(); }
  ~SignalHold() { console_.ReleaseSignals(); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  Console& console_;
};

// Marks the lines written within a scope as a failure's or a refusal's.
class ErrorLines {
 public:
  explicit ErrorLines(Console& console) : console_(console) { console_.BeginErrorLines(); }
  ~ErrorLines() { console_.EndErrorLines(); }
  ErrorLines(const ErrorLines&) = delete;
  ErrorLines& operator=(const ErrorLines&) = delete;

 private:
  Console& console_;
};

// Leaves the ordinary lines written within a scope out of a plain output.
class MutedLines {
 public:
  explicit MutedLines(Console& console) : console_(console) { console_.BeginMutedLines(); }
  ~MutedLines() { console_.EndMutedLines(); }
  MutedLines(const MutedLines&) = delete;
  MutedLines& operator=(const MutedLines&) = delete;

 private:
  Console& console_;
};

}  // namespace tavik
