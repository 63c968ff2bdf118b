#pragma once
// Running part of a test in a child process with a deadline: its standard input
// fed from a string, its standard output and error captured, and the child killed
// once the deadline has passed, so that a child that hangs fails its test within
// the deadline instead of holding up the whole run.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace leveleditor::testsupport {

struct SubprocessResult {
  std::string out;
  std::string err;                // ends with a line saying so where the deadline passed
  int status = -1;                // the exit status, or 128 + signal number
  bool timedOut = false;          // the deadline passed and the child was killed
  std::size_t inputAccepted = 0;  // how much of the input the child took before it closed its end
};

// Forks a child whose standard input, output and error are pipes to this process,
// and runs `inChild` there: it may exec a program, or run code of the test and
// return, after which the child ends with status 0 (without running destructors or
// atexit handlers). Meanwhile `input` is fed to the child and its output read, so
// that neither side can block the other. When `deadline` passes before the child
// has ended, it is killed with SIGKILL. SIGPIPE is ignored from then on in this
// process (and the children it starts): a child that stops reading early must not
// kill the test. Throws std::runtime_error where a pipe, fork or wait fails.
SubprocessResult RunSubprocess(const std::function<void()>& inChild, const std::string& input,
                               std::chrono::milliseconds deadline);

}  // namespace leveleditor::testsupport
