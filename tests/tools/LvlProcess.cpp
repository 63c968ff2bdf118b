#include "LvlProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#ifndef LVL_BINARY
#error "LVL_BINARY must name the lvl executable under test"
#endif

namespace leveleditor::lvltest {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ChildFail(int status, const char* message) {
  (void)!::write(STDERR_FILENO, message, std::strlen(message));
  ::_exit(status);
}

}  // namespace

fs::path LvlProgram() { return LVL_BINARY; }

LvlResult RunLvl(const std::vector<std::string>& args, const std::filesystem::path& directory, const std::string& input,
                 std::optional<uid_t> user, const std::filesystem::path& program) {
  // A child that stops reading early must not kill the test with SIGPIPE.
  (void)::signal(SIGPIPE, SIG_IGN);

  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) Fail("pipe2");

  std::vector<std::string> argStrings{program.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string directoryName = directory.string();

  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    if (::dup2(in[0], STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(err[1], STDERR_FILENO) < 0) {
      ::_exit(ExitExecFailed);
    }
    if (!directoryName.empty() && ::chdir(directoryName.c_str()) != 0)
      ChildFail(ExitExecFailed, "cannot enter directory\n");
    if (user) {
      if (!testsupport::BecomeUser(*user, *user)) {
        ChildFail(ExitUserSwitchFailed, "cannot switch user\n");
      }
    }
    ::execv(argv[0], argv.data());
    ChildFail(ExitExecFailed, "cannot execute lvl\n");
  }

  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);

  LvlResult result;
  int inFd = in[1];
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = out[0];
  int errFd = err[0];
  char buffer[65536];
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const ssize_t written = ::write(inFd, input.data() + result.inputAccepted, input.size() - result.inputAccepted);
        if (written > 0) result.inputAccepted += static_cast<std::size_t>(written);
        if ((written < 0 && errno != EAGAIN && errno != EINTR) || result.inputAccepted == input.size()) {
          ::close(inFd);  // all delivered, or lvl closed its end (EPIPE)
          inFd = -1;
        }
        continue;
      }
      int& fd = fds[i].fd == outFd ? outFd : errFd;
      std::string& sink = fds[i].fd == outFd ? result.out : result.err;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        sink.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

UnprivilegedLvl PrepareUnprivilegedLvl(const ScratchDirectory& scratch) {
  if (::geteuid() != 0) return {std::nullopt, LvlProgram()};
  const std::filesystem::path copy = scratch / "lvl";
  std::filesystem::copy_file(LvlProgram(), copy);
  return {NobodyUser, copy};
}

}  // namespace leveleditor::lvltest
