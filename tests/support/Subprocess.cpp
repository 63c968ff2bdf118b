#include "Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace leveleditor::testsupport {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Milliseconds until `end`, as poll takes them; 0 once it has passed.
int MillisecondsUntil(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

// Feeds `input` and reads the child's output until both its output pipes are at
// their end or `end` has passed; false in the second case.
bool Exchange(int inFd, int outFd, int errFd, const std::string& input, Clock::time_point end,
              SubprocessResult& result) {
  char buffer[65536];
  while (outFd >= 0 || errFd >= 0) {
    const int wait = MillisecondsUntil(end);
    if (wait == 0) break;
    pollfd fds[3];
    nfds_t count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (::poll(fds, count, wait) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const ssize_t written = ::write(inFd, input.data() + result.inputAccepted, input.size() - result.inputAccepted);
        if (written > 0) result.inputAccepted += static_cast<std::size_t>(written);
        if ((written < 0 && errno != EAGAIN && errno != EINTR) || result.inputAccepted == input.size()) {
          Close(inFd);  // all delivered, or the child closed its end (EPIPE)
        }
        continue;
      }
      int& fd = fds[i].fd == outFd ? outFd : errFd;
      std::string& sink = fds[i].fd == outFd ? result.out : result.err;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        sink.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        Close(fd);
      }
    }
  }
  const bool ended = outFd < 0 && errFd < 0;
  Close(inFd);
  Close(outFd);
  Close(errFd);
  return ended;
}

// Waits for the child's end and its wait status; false when `end` passes first.
bool AwaitEnd(pid_t pid, Clock::time_point end, int& status) {
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) Fail("waitpid");
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

SubprocessResult RunSubprocess(const std::function<void()>& inChild, const std::string& input,
                               std::chrono::milliseconds deadline) {
  (void)::signal(SIGPIPE, SIG_IGN);
  const Clock::time_point end = Clock::now() + deadline;

  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) Fail("pipe2");
  // Nothing this process has buffered may come out a second time from the child.
  (void)std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    if (::dup2(in[0], STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(err[1], STDERR_FILENO) < 0) {
      ::_exit(127);
    }
    // Only the three standard descriptors stay: the child must not hold the write
    // end of its own input, which would never end then.
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      if (fd > STDERR_FILENO) ::close(fd);
    }
    inChild();
    ::_exit(0);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  SubprocessResult result;
  int inFd = in[1];
  if (input.empty()) {
    Close(inFd);
  } else {
    (void)::fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int status = 0;
  // The child may end its output and still run: its end, too, must come by the deadline.
  if (!Exchange(inFd, out[0], err[0], input, end, result) || !AwaitEnd(pid, end, status)) {
    result.timedOut = true;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) Fail("waitpid");
    }
    result.err += "[killed: still running " + std::to_string(deadline.count()) + " ms after its start]\n";
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace leveleditor::testsupport
