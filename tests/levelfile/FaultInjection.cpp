#include "FaultInjection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

extern "C" {
ssize_t __real_write(int fd, const void* buffer, size_t count);
int __real_fsync(int fd);
int __real_renameat(int fromDirectory, const char* from, int toDirectory, const char* to);
}

namespace leveleditor::testing {
namespace {

std::optional<Fault> armed;
std::size_t bytesWritten = 0;

// Whether this call of `at` fails; counts the failure.
bool Strikes(FaultAt at) {
  if (!armed || armed->at != at || armed->times == 0) return false;
  if (armed->times > 0) --armed->times;
  return true;
}

}  // namespace

ArmedFault::ArmedFault(Fault fault) {
  armed = fault;
  bytesWritten = 0;
}

ArmedFault::~ArmedFault() { armed.reset(); }

}  // namespace leveleditor::testing

using leveleditor::testing::FaultAt;
namespace fault = leveleditor::testing;

extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
  if (!fault::armed || fault::armed->at != FaultAt::Write) return __real_write(fd, buffer, count);
  const std::size_t allowed = fault::armed->bytesBefore - std::min(fault::armed->bytesBefore, fault::bytesWritten);
  if (allowed == 0 && fault::Strikes(FaultAt::Write)) {
    errno = fault::armed->errnum;
    return -1;
  }
  const ssize_t written = __real_write(fd, buffer, allowed == 0 ? count : std::min(count, allowed));
  if (written > 0) fault::bytesWritten += static_cast<std::size_t>(written);
  return written;
}

extern "C" int __wrap_fsync(int fd) {
  if (fault::Strikes(FaultAt::Fsync)) {
    errno = fault::armed->errnum;
    return -1;
  }
  return __real_fsync(fd);
}

extern "C" int __wrap_renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  if (fault::Strikes(FaultAt::Rename)) {
    errno = fault::armed->errnum;
    return -1;
  }
  return __real_renameat(fromDirectory, from, toDirectory, to);
}
