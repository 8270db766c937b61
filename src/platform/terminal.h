// The terminal or pipe that the program talks to: raw key input with the
// escape-sequence filter, signal delivery as values, and colour output as
// ANSI SGR sequences. Nothing here knows about Tavik's messages.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavik {

class Terminal {
 public:
  struct Input {
    enum class Kind { kByte, kEnd, kSignal } kind;
    unsigned char byte = 0;
    int signal = 0;
  };

  // Puts a terminal on `inputFd` into raw mode and routes SIGINT, SIGTERM,
  // SIGHUP and SIGQUIT to a descriptor, so they never cut a file operation in
  // half: the program sees them at its next key read or screen write.
  Terminal(int inputFd, int outputFd);
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  // Gives the terminal back as it was found.
  ~Terminal();

  // Waits for one key. On a terminal, the escape
  // sequences that cursor and function keys send are swallowed whole.
  Input ReadKey();
  // A signal that has arrived and not been reported yet, else nullopt.
  std::optional<int> PendingSignal();

  // DOS palette numbers: foreground 0..15, background 0..7.
  void SetForeground(int colour) { wantedForeground_ = colour & 15; }
  void SetBackground(int colour) { wantedBackground_ = colour & 7; }
  // Writes ESC[0m, the terminal's own default, taken to be light grey on black.
  void ResetColours();
  void ClearScreen();
  // Writes text in the current colours; control bytes other than BEL, BS,
  // TAB, LF and CR are shown as '?', so file contents cannot drive the terminal.
  void WriteText(std::string_view text);
  void LineEnd();

 private:
  // Every output operation is written out before it returns, not when the
  // next key is read: a progress text such as "Reading datafile..." must be
  // on the screen while the work it announces runs. An operation's pieces
  // (a colour change and its text) are gathered into one write.
  void Flush();
  std::optional<unsigned char> NextByte(int timeoutMs);
  void ApplyColours();
  void Emit(std::string_view bytes);

  int inputFd_;
  int outputFd_;
  bool isTerminal_ = false;
  termios savedMode_{};
  int signalFd_ = -1;
  sigset_t savedMask_{};
  std::string output_;
  unsigned char inputBuffer_[256] = {};
  std::size_t inputPos_ = 0;
  std::size_t inputEnd_ = 0;
  bool inputEnded_ = false;
  int shownForeground_ = 7;
  int shownBackground_ = 0;
  int wantedForeground_ = 7;
  int wantedBackground_ = 0;
};

}  // namespace tavik
