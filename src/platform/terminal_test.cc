// The platform terminal over a pipe: waiting for input with and without a
// time limit, the end of input, and the routed signals, which end a wait and
// are handed over as values, then handled as before once the terminal is gone.
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace tavik {
namespace {

// Owns both ends of a pipe and closes what is still open at the end of the scope; -1 marks an end
// that is closed already. The tests declare it before the Terminal, so the terminal is destroyed
// first, while its input descriptor is still open.
class InputPipe {
 public:
  InputPipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~InputPipe() {
    for (const int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;

  int ReadEnd() const { return fds_[0]; }
  void Send(std::string_view bytes) {
    EXPECT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Close() {
    close(fds_[1]);
    // Keeps the destructor from closing the same number twice, when it could by then belong to
    // another descriptor.
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

using Arrival = Terminal::Arrival;

TEST(TerminalTest, APipeIsReadAsItComesUntilItEnds) {
  InputPipe input;
  Terminal terminal(input.ReadEnd(), STDOUT_FILENO);
  EXPECT_FALSE(terminal.IsTerminal());
  std::string bytes;
  // The write end is still open, so an empty pipe means nothing yet, not the end.
  EXPECT_EQ(terminal.Read(bytes, 0), Arrival::kNothing);
  input.Send("ab\x1b[C");
  // One call brings all five bytes, because a pipe is read in blocks; a terminal would give one
  // byte per call.
  EXPECT_EQ(terminal.Read(bytes, -1), Arrival::kBytes);
  EXPECT_EQ(bytes, "ab\x1b[C");
  EXPECT_EQ(terminal.Read(bytes, 10), Arrival::kNothing);
  input.Close();
  EXPECT_EQ(terminal.Read(bytes, -1), Arrival::kEnd);
  // The second answer comes from the remembered end, without another poll.
  EXPECT_EQ(terminal.Read(bytes, -1), Arrival::kEnd) << "and stays ended";
  EXPECT_EQ(bytes, "ab\x1b[C");
}

TEST(TerminalTest, ARoutedSignalEndsAWaitAndIsHandedOverOnce) {
  for (const int signal : kRoutedSignals) {
    InputPipe input;
    Terminal terminal(input.ReadEnd(), STDOUT_FILENO);
    EXPECT_EQ(terminal.PendingSignal(), std::nullopt);
    // The signal is already waiting when raise returns, so the unlimited Read below cannot hang.
    ASSERT_EQ(raise(signal), 0) << "the process survives it";
    std::string bytes;
    EXPECT_EQ(terminal.Read(bytes, -1), Arrival::kSignal) << signal;
    // Read only polls the signal descriptor; PendingSignal is what empties it.
    EXPECT_EQ(terminal.Read(bytes, -1), Arrival::kSignal) << "until it is taken";
    EXPECT_EQ(terminal.PendingSignal(), signal);
    EXPECT_EQ(terminal.PendingSignal(), std::nullopt);
    EXPECT_EQ(terminal.Read(bytes, 0), Arrival::kNothing);
  }
}

TEST(TerminalTest, TheSignalsAreHandledAsBeforeOnceTheTerminalIsGone) {
  // A null new action makes sigaction a pure query.
  const auto disposition = [](int signal) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
  };
  const auto blocked = [](int signal) {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
  };
  {
    InputPipe input;
    Terminal terminal(input.ReadEnd(), STDOUT_FILENO);
  }
  for (const int signal : kRoutedSignals) {
    // The terminal restores what it found, so this holds only if the test process started with
    // these signals at their default action and unblocked.
    EXPECT_EQ(disposition(signal), SIG_DFL) << signal;
    EXPECT_FALSE(blocked(signal)) << signal;
  }
  EXPECT_EQ(disposition(SIGPIPE), SIG_DFL);
}

TEST(TerminalTest, AClosedScreenIsAFailedWriteNotADeath) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  {
    InputPipe input;
    Terminal terminal(input.ReadEnd(), fds[1]);
    // Surviving this call is the check: with SIGPIPE at its default action the write would end the
    // process.
    terminal.Write("nobody reads this");
  }
  close(fds[1]);
}

}  // namespace
}  // namespace tavik
