#include "Unsplittable.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "SystemCalls.h"

namespace leveleditor {

int RunUnsplittable(const std::function<int()>& step) {
  sigset_t all, previous;
  sigfillset(&all);
  if (sigprocmask(SIG_SETMASK, &all, &previous) != 0) return step();
  const pid_t child = vfork();
  if (child == 0) _exit(step());
  const int forkErrno = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) {
    if (forkErrno == ENOMEM || forkErrno == EAGAIN || forkErrno == ENOSYS) return step();
    return forkErrno;
  }
  int status = 0;
  if (RetryOnEintr([&] { return waitpid(child, &status, __WALL); }) < 0) return errno;
  return WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
}

}  // namespace leveleditor
