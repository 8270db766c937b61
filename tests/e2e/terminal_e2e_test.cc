// The program on a real terminal (a pseudo-terminal): raw mode for the whole
// run and the terminal given back on every way out, escape sequences of
// cursor keys swallowed, control bytes in names never sent to the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "run_tavik.h"
#include "world.h"

namespace tavik::e2e {
namespace {

class PtySession {
 public:
  explicit PtySession(const std::string& dir) {
    termios mode{};
    cfmakeraw(&mode);
    mode.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    mode.c_iflag |= ICRNL | IXON;
    mode.c_oflag |= OPOST;
    winsize size{25, 80, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, &mode, &size), 0);
    tcgetattr(slave_, &original_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      if (chdir(dir.c_str()) != 0) _exit(126);
      const std::string binary = TavikBinary();
      execl(binary.c_str(), "tavik", nullptr);
      _exit(127);
    }
  }
  ~PtySession() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  void Send(std::string_view keys) {
    EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the screen until it holds `text` (or a few seconds pass).
  bool WaitFor(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ReadSome(50);
    }
    return true;
  }

  // Waits for the program to end; returns its exit code.
  int Wait() {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        ReadSome(0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      ReadSome(10);
    }
    return -1;
  }

  void Signal(int sig) { kill(pid_, sig); }
  bool ModeRestored() {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == original_.c_lflag && now.c_iflag == original_.c_iflag &&
           now.c_cc[VMIN] == original_.c_cc[VMIN] && now.c_cc[VTIME] == original_.c_cc[VTIME];
  }
  bool InRawMode() {
    termios now{};
    tcgetattr(slave_, &now);
    return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }
  const std::string& Output() const { return output_; }

 private:
  void ReadSome(int timeoutMs) {
    if (master_ < 0) return;
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, timeoutMs) > 0) {
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(n));
      timeoutMs = 0;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios original_{};
  std::string output_;
};

constexpr std::string_view kPrompt = "Your command\x1b[90m: ";

TEST(TerminalEndToEnd, RawModeForTheRunAndRestoredAfterQuit) {
  testing::World world;
  PtySession pty(world.Work(""));
  ASSERT_TRUE(pty.WaitFor(kPrompt));
  EXPECT_TRUE(pty.InRawMode());
  pty.Send("q");
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_TRUE(pty.ModeRestored());
}

TEST(TerminalEndToEnd, EveryOtherWayOutRestoresTheTerminalWith255) {
  const struct {
    std::string name;
    std::function<void(PtySession&)> end;
    std::string_view lastOutput;
  } kWays[] = {
      {"Ctrl-C", [](PtySession& p) { p.Send("\x03"); }, "^C\r\n"},
      {"SIGINT", [](PtySession& p) { p.Signal(SIGINT); }, "^C\r\n"},
      {"SIGTERM", [](PtySession& p) { p.Signal(SIGTERM); }, kPrompt},
      {"SIGHUP", [](PtySession& p) { p.Signal(SIGHUP); }, kPrompt},
      {"SIGQUIT", [](PtySession& p) { p.Signal(SIGQUIT); }, kPrompt},
      // Closing the terminal hangs it up: the program ends as on SIGHUP, and
      // there is no terminal left to give back.
  };
  for (const auto& way : kWays) {
    testing::World world;
    PtySession pty(world.Work(""));
    ASSERT_TRUE(pty.WaitFor(kPrompt)) << way.name;
    way.end(pty);
    EXPECT_EQ(pty.Wait(), 255) << way.name;
    EXPECT_TRUE(pty.ModeRestored()) << way.name;
    EXPECT_TRUE(pty.Output().ends_with(way.lastOutput))
        << way.name << ": " << pty.Output().substr(pty.Output().size() - 20);
  }
}

TEST(TerminalEndToEnd, CursorAndFunctionKeysDoNothingAtTheMenu) {
  testing::World world;
  PtySession pty(world.Work(""));
  ASSERT_TRUE(pty.WaitFor(kPrompt));
  // Right arrow, F1 in both forms, Page Down, Ctrl-Right: none is a command.
  pty.Send("\x1b[C\x1bOP\x1b[11~\x1b[6~\x1b[1;5C");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pty.Send("q");
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_EQ(pty.Output().find("You must set"), std::string::npos) << "no command ran";
  EXPECT_EQ(ReadScreen(pty.Output()).clears, 1);
}

// A sequence that stops short is dropped once 50 ms pass without its next
// byte; the key typed after that is a key again, not the sequence's end.
TEST(TerminalEndToEnd, ASequenceBrokenOffLeavesTheNextKeyAlone) {
  testing::World world;
  PtySession pty(world.Work(""));
  ASSERT_TRUE(pty.WaitFor(kPrompt));
  pty.Send("\x1b[1;");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pty.Send("q");
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_EQ(ReadScreen(pty.Output()).clears, 1);
}

TEST(TerminalEndToEnd, ALoneEscIsTheEscKeyInTheLineInput) {
  testing::World world;
  PtySession pty(world.Work(""));
  ASSERT_TRUE(pty.WaitFor(kPrompt));
  pty.Send("k/wrong");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  pty.Send("\x1b");  // alone: erases the entry
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pty.Send(world.hostDir() + "\r");
  ASSERT_TRUE(pty.WaitFor("directory is now"));
  pty.Send(" q");
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_EQ(testing::ReadFile(world.Work("tavik.dat")), "-1\r\n" + world.hostDir() + "\r\n");
}

TEST(TerminalEndToEnd, KeysTypedAheadAreKept) {
  testing::World world;
  PtySession pty(world.Work(""));
  pty.Send("q");
  EXPECT_EQ(pty.Wait(), 0);
}

TEST(TerminalEndToEnd, ControlBytesInAFileNameAreShownAsQuestionMarks) {
  testing::World world;
  world.WriteWork("tkdata.\x1b[2J\x07x", "");
  PtySession pty(world.Work(""));
  ASSERT_TRUE(pty.WaitFor(kPrompt));
  pty.Send("s1");
  ASSERT_TRUE(pty.WaitFor("is now"));
  pty.Send(" k");
  pty.Send(world.hostDir() + "\r");
  ASSERT_TRUE(pty.WaitFor("directory is now"));
  pty.Send(" i");
  ASSERT_TRUE(pty.WaitFor("Enter filename"));
  pty.Send("\rq");
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_NE(pty.Output().find("tkdata.?[2J\ax\r\n"), std::string::npos) << pty.Output();
}

// A signal during an import ends the program (255, the terminal given back),
// but never with the datafile half imported: either nothing of it was applied
// and it is still there, or all of it was, and it is recorded and gone. The
// signal comes at several moments, so that it falls in the check, in the
// applying pass and after them.
TEST(TerminalEndToEnd, ASignalDuringAnImportLeavesItWholeOrUndone) {
  std::string lines;
  for (int i = 0; lines.size() < (std::size_t{16} << 20); ++i) {
    lines += "`2news line " + std::to_string(i) + " of a long-running world\r\n";
  }
  const std::string datafile =
      testing::CrLf({"@DATABEGIN 1", "@LOGSTART"}) + lines + testing::CrLf({"@LOGEND", "@DATAEND"});
  const std::string news = testing::CrLf({"`%News", "----", "", "Today:"});
  for (const int delayMs : {0, 5, 20, 50, 100, 200}) {
    testing::World world;
    world.WriteWork("tavik.dat", testing::CrLf({"0", world.hostDir()}));
    std::string players;
    for (int k = 0; k < 10; ++k) players += testing::RecordBytes(testing::MakeCharacter("P"));
    world.WriteHost("PLAYER.DAT", players);
    world.WriteHost("LOGNOW.TXT", news);
    world.WriteWork("tkdata.1", datafile);
    PtySession pty(world.Work(""));
    ASSERT_TRUE(pty.WaitFor(kPrompt)) << pty.Output();
    pty.Send("itkdata.1\r");
    ASSERT_TRUE(pty.WaitFor("Reading datafile..."));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    pty.Signal(SIGTERM);
    EXPECT_EQ(pty.Wait(), 255) << delayMs;
    EXPECT_TRUE(pty.ModeRestored()) << delayMs;
    const bool kept = testing::PathExists(world.Work("tkdata.1"));
    const std::string newsNow = world.ReadHost("LOGNOW.TXT");
    if (kept) {
      EXPECT_EQ(newsNow, news) << delayMs << ": kept, so nothing applied";
      EXPECT_FALSE(testing::PathExists(world.Work("taviki.dat"))) << delayMs;
    } else {
      EXPECT_TRUE(newsNow == news + lines) << delayMs << ": all applied";
      EXPECT_TRUE(testing::PathExists(world.Work("taviki.dat"))) << delayMs << ": recorded";
    }
  }
}

}  // namespace
}  // namespace tavik::e2e
