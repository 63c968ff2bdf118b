#include "Unsplittable.h"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "SystemCalls.h"

namespace leveleditor {

int RunUnsplittable(const std::function<int()>& step) {
  sigset_t all, previous;
  sigfillset(&all);
  if (pthread_sigmask(SIG_SETMASK, &all, &previous) != 0) return step();
  // The child's answer, written into the memory vfork shares; what it holds if
  // the child is killed before the step is done.
  volatile int result = ECANCELED;
  // vfork on purpose: the saver is suspended until the child has exited, so the
  // step is never split by the saver's own death, and the child returns its answer
  // through the memory they share. The step makes system calls only (see the
  // header), which is what a vforked child may do; the analyzer's general rules
  // against vfork and calls after it are left out here.
  // NOLINTBEGIN(clang-analyzer-security.insecureAPI.vfork,clang-analyzer-unix.Vfork)
  const pid_t child = vfork();
  if (child == 0) {
    // Out of the saver's process group and session, so that a kill of the group
    // meets only the saver.
    setsid();
    result = step();
    _exit(0);
  }
  // NOLINTEND(clang-analyzer-security.insecureAPI.vfork,clang-analyzer-unix.Vfork)
  const int forkErrno = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) {
    if (forkErrno == ENOMEM || forkErrno == EAGAIN || forkErrno == ENOSYS) return step();
    return forkErrno;
  }
  // vfork returns only once the child has exited: its answer is final. Reaping
  // only frees its slot; where SIGCHLD is ignored the kernel has done so (ECHILD).
  RetryOnEintr([&] { return waitpid(child, nullptr, __WALL); });
  return result;
}

}  // namespace leveleditor
