/*
 * Runs a test body in a forked child, as the current user or as nobody, and carries its result
 * string back through a pipe. The child leaves by _exit, so it never returns into the caller's
 * test run, and exceptions derived from std::exception come back as text. The parent adds a note
 * when the alarm killed the child or the exit status was not 0.
 */
#include "ChildProcess.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace leveleditor::testing {

std::string RunInChild(As who, const std::function<std::string()>& body, unsigned watchdogSeconds) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return std::string("fork failed: ") + std::strerror(errno);
  if (child == 0) {
    close(pipeFds[0]);
    alarm(watchdogSeconds);
    std::string result;
    if (who == As::Nobody && !testsupport::BecomeUser()) {
      result = "cannot become nobody";
    } else {
      try {
        result = body();
      } catch (const std::exception& error) {
        result = std::string("exception: ") + error.what();
      }
    }
    if (!result.empty()) (void)!::write(pipeFds[1], result.data(), result.size());
    _exit(0);
  }
  // Read reports end of file only once no write end is open, so keeping this copy would leave the
  // loop below waiting forever.
  close(pipeFds[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return result + " (hung: stopped by the watchdog)";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (child did not exit cleanly)";
  return result;
}

}  // namespace leveleditor::testing
