#include "FileSizeLimit.h"

#include <pthread.h>
#include <sys/resource.h>

#include <ctime>

namespace leveleditor {

bool FileSizeLimitAllows(std::size_t size) {
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= size;
}

FileSizeSignalBlocked::FileSizeSignalBlocked() {
  sigemptyset(&xfsz_);
  sigaddset(&xfsz_, SIGXFSZ);
  sigset_t pending;
  sigpending(&pending);
  alreadyPending_ = sigismember(&pending, SIGXFSZ) == 1;
  pthread_sigmask(SIG_BLOCK, &xfsz_, &previous_);
}

FileSizeSignalBlocked::~FileSizeSignalBlocked() {
  sigset_t pending;
  if (!alreadyPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
    const timespec now{};
    sigtimedwait(&xfsz_, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace leveleditor
