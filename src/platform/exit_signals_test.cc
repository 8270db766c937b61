// The end of a run in a child process of its own: a signal that no route
// handed over, or that came after the route was gone, must leave the process
// to end by its own exit, never by the signal's default action.
#include "platform/exit_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "platform/signals.h"

namespace tavik {
namespace {

constexpr int kLate = 255;
constexpr int kNone = 0;

// How a child that runs `body` with the signals held to its exit ended: its
// exit status, or minus the signal that killed it.
int EndOfChild(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    const SignalsHeldToExit held;
    body();
    _exit(held.Arrived() ? kLate : kNone);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

TEST(SignalsHeldToExit, ASignalNoOneTookEndsTheProcessByItsExit) {
  struct Case {
    const char* when;
    std::function<void()> body;
    int end;
  };
  const Case cases[] = {
      {"nothing arrives", [] { const SignalRoute route; }, kNone},
      {"left in the route",
       [] {
         const SignalRoute route;
         raise(SIGTERM);
       },
       kLate},
      {"after the route is gone",
       [] {
         { const SignalRoute route; }
         raise(SIGHUP);
       },
       kLate},
      {"taken by the program",
       [] {
         SignalRoute route;
         raise(SIGQUIT);
         EXPECT_EQ(route.Take(), SIGQUIT);
       },
       kNone},
      {"before any route", [] { raise(SIGINT); }, kLate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    EXPECT_EQ(EndOfChild(c.body), c.end);
  }
}

}  // namespace
}  // namespace tavik
