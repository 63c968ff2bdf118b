// The child-process runner the tests share (tests/support/Subprocess.h): what it
// captures, and its deadline, which ends a child that hangs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "Subprocess.h"

namespace leveleditor::testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the shell command `script` with a deadline.
SubprocessResult RunShell(const char* script, std::chrono::milliseconds deadline, const std::string& input = "") {
  return RunSubprocess(
      [script] {
        ::execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
        ::_exit(127);
      },
      input, deadline);
}

TEST(Subprocess, CapturesOutputErrorsStatusAndInput) {
  const SubprocessResult result = RunShell("cat; echo trouble >&2; exit 3", std::chrono::seconds(30), "level\n");
  EXPECT_EQ(result.out, "level\n");
  EXPECT_EQ(result.err, "trouble\n");
  EXPECT_EQ(result.status, 3);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.inputAccepted, 6U);
}

TEST(Subprocess, RunsCodeOfTheTestInTheChild) {
  const SubprocessResult result =
      RunSubprocess([] { (void)!::write(STDOUT_FILENO, "from the child", 14); }, "", std::chrono::seconds(30));
  EXPECT_EQ(result.out, "from the child");
  EXPECT_EQ(result.status, 0);
}

// A child that keeps its output open and never ends. Its deadline leaves a loaded
// machine time to start the shell and let it print.
TEST(Subprocess, KillsAChildStillRunningAtTheDeadline) {
  const Clock::time_point start = Clock::now();
  const SubprocessResult result = RunShell("echo started; exec sleep 60", std::chrono::seconds(2));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.status, 128 + SIGKILL);
  EXPECT_EQ(result.out, "started\n");
  EXPECT_EQ(result.err, "[killed: still running 2000 ms after its start]\n");
}

// A child that closes its output first and then goes on: the deadline covers its end too.
TEST(Subprocess, KillsAChildThatClosedItsOutputAndRunsOn) {
  const Clock::time_point start = Clock::now();
  const SubprocessResult result = RunShell("exec sleep 60 >&- 2>&-", std::chrono::milliseconds(300));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.status, 128 + SIGKILL);
}

}  // namespace
}  // namespace leveleditor::testsupport
