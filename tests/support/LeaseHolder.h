#pragma once
// A child process that holds a write lease (F_SETLEASE) on a file for as long as
// this object lives: an open of the file by anyone else would then wait up to the
// kernel's lease-break time (45 s by default) for the holder to let go. The child
// ignores the SIGIO that tells it of such an open.

#include <sys/types.h>

#include <string>

namespace leveleditor::testsupport {

class LeaseHolder {
 public:
  explicit LeaseHolder(const std::string& path);
  // Lets the child go and waits for it.
  ~LeaseHolder();
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  // Whether the child holds the lease (a file system may refuse leases).
  bool Held() const { return held_; }

 private:
  pid_t child_ = -1;
  int done_ = -1;  // the write end the child waits on; closing it lets the child go
  bool held_ = false;
};

}  // namespace leveleditor::testsupport
