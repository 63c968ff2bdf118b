/*
 * Forks a child that takes the lease, reports y or n over one pipe and then blocks on a second one
 * until the destructor closes it.
 */
#include "LeaseHolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace leveleditor::testsupport {

LeaseHolder::LeaseHolder(const std::string& path) {
  int ready[2];
  int done[2];
  if (::pipe(ready) != 0) return;
  if (::pipe(done) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    (void)::signal(SIGIO, SIG_IGN);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const char result = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &result, 1);
    char byte;
    (void)!::read(done[0], &byte, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  done_ = done[1];
  char result = 'n';
  // The parent's write end is closed by now, so a child that dies without reporting ends this read
  // and the result stays n.
  if (child_ > 0) (void)!::read(ready[0], &result, 1);
  ::close(ready[0]);
  held_ = result == 'y';
}

LeaseHolder::~LeaseHolder() {
  // Must come before the wait, as the child exits only once its read ends.
  if (done_ >= 0) ::close(done_);
  if (child_ > 0) {
    int status = 0;
    (void)::waitpid(child_, &status, 0);
  }
}

}  // namespace leveleditor::testsupport
