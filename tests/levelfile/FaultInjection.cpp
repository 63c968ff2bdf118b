/*
 * Stands between the program and several system calls: a wrapper consults the state below, then
 * either sets errno and returns -1 or forwards to the real call. That state is shared by the whole
 * process and has no lock. Scoped objects set it and clear it again, so a test arms the fault
 * first and then runs the code under test within that scope. Watchers, the fallocate step and the
 * call counts come before the fault is decided, so they also see calls that then fail.
 */
#include "FaultInjection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

// The linker's --wrap option names the real calls __real_X and sends every call
// of X to __wrap_X: names reserved to the implementation, given by the toolchain.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
ssize_t __real_write(int fd, const void* buffer, size_t count);
ssize_t __real_pwrite(int fd, const void* buffer, size_t count, off_t offset);
int __real_fsync(int fd);
int __real_renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags);
int __real_linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags);
int __real_fallocate(int fd, int mode, off_t offset, off_t length);
int __real_fchmod(int fd, mode_t mode);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_openat(int directory, const char* name, int flags, ...);
}

namespace leveleditor::testing {
namespace {

// There is one slot: arming a second fault replaces the first, and the destructor of either one
// disarms both.
std::optional<Fault> armed;
// Bytes that reached files while a Write fault was armed, summed over all descriptors and over
// both write and pwrite.
std::size_t bytesWritten = 0;
Watch::Look watcher;
std::function<void()> beforeFallocate;
CallCounts counts;

// Whether this call of `at` fails; counts the failure.
bool Strikes(FaultAt at) {
  // A negative `times` is never decremented and so fails every matching call; with 2, two calls
  // fail and later ones pass.
  if (!armed || armed->at != at || armed->times == 0) return false;
  if (armed->times > 0) --armed->times;
  return true;
}

// Call this only after Strikes returned true. Strikes leaves the fault in place even when its
// count drops to 0, so errnum can still be read here.
int Fail() {
  errno = armed->errnum;
  return -1;
}

bool IsDirectory(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// The byte budget starts afresh with each fault, whatever an earlier one let through.
ArmedFault::ArmedFault(Fault fault) {
  armed = fault;
  bytesWritten = 0;
}

ArmedFault::~ArmedFault() { armed.reset(); }

Watch::Watch(Look look) { watcher = std::move(look); }
Watch::~Watch() { watcher = nullptr; }

BeforeFallocate::BeforeFallocate(std::function<void()> step) { beforeFallocate = std::move(step); }
BeforeFallocate::~BeforeFallocate() { beforeFallocate = nullptr; }

CallCounts& Counts() { return counts; }

}  // namespace leveleditor::testing

using leveleditor::testing::FaultAt;
namespace fault = leveleditor::testing;

extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
  if (!fault::armed || fault::armed->at != FaultAt::Write) return __real_write(fd, buffer, count);
  // Bytes still allowed before the fault: with bytesBefore 10 and 4 written, 6 remain, so a write
  // of 8 becomes a short write of 6 and the next call fails. The min keeps the unsigned
  // subtraction from wrapping once more than bytesBefore has been written.
  const std::size_t allowed = fault::armed->bytesBefore - std::min(fault::armed->bytesBefore, fault::bytesWritten);
  if (allowed == 0 && fault::Strikes(FaultAt::Write)) return fault::Fail();
  // Reaching this with nothing allowed means the fault has used up its `times`, so the full count
  // goes through; a count of 0 would make a retrying caller loop without progress.
  const ssize_t written = __real_write(fd, buffer, allowed == 0 ? count : std::min(count, allowed));
  if (written > 0) fault::bytesWritten += static_cast<std::size_t>(written);
  return written;
}

// Writes at an offset (the in-place road's) meet the same fault as writes.
extern "C" ssize_t __wrap_pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (!fault::armed || fault::armed->at != FaultAt::Write) return __real_pwrite(fd, buffer, count, offset);
  const std::size_t allowed = fault::armed->bytesBefore - std::min(fault::armed->bytesBefore, fault::bytesWritten);
  if (allowed == 0 && fault::Strikes(FaultAt::Write)) return fault::Fail();
  const ssize_t written = __real_pwrite(fd, buffer, allowed == 0 ? count : std::min(count, allowed), offset);
  if (written > 0) fault::bytesWritten += static_cast<std::size_t>(written);
  return written;
}

extern "C" int __wrap_fsync(int fd) {
  // Syncing a directory and syncing a file are separate fault points, told apart by the
  // descriptor's type.
  if (fault::Strikes(fault::IsDirectory(fd) ? FaultAt::DirectorySync : FaultAt::Fsync)) return fault::Fail();
  return __real_fsync(fd);
}

extern "C" int __wrap_renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) {
  if (fault::watcher) fault::watcher(toDirectory, -1);
  if (fault::Strikes(FaultAt::Rename)) return fault::Fail();
  return __real_renameat2(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int __wrap_linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
  ++fault::counts.link;
  // With AT_EMPTY_PATH the source descriptor may be the file itself and is shown to the watcher;
  // otherwise it only serves to resolve a name, and the watcher gets -1.
  if (fault::watcher) fault::watcher(toDirectory, (flags & AT_EMPTY_PATH) != 0 ? fromDirectory : -1);
  if (fault::Strikes(FaultAt::Link)) return fault::Fail();
  return __real_linkat(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int __wrap_fallocate(int fd, int mode, off_t offset, off_t length) {
  ++fault::counts.fallocate;
  // The step runs just before space is reserved, which lets a test change the surroundings at that
  // very moment.
  if (fault::beforeFallocate) fault::beforeFallocate();
  if (fault::Strikes(FaultAt::Fallocate)) return fault::Fail();
  return __real_fallocate(fd, mode, offset, length);
}

extern "C" int __wrap_fchmod(int fd, mode_t mode) {
  ++fault::counts.fchmod;
  if (fault::Strikes(FaultAt::Fchmod)) return fault::Fail();
  return __real_fchmod(fd, mode);
}

extern "C" int __wrap_fchown(int fd, uid_t owner, gid_t group) {
  ++fault::counts.fchown;
  if (fault::Strikes(FaultAt::Fchown)) return fault::Fail();
  return __real_fchown(fd, owner, group);
}

extern "C" int __wrap_openat(int directory, const char* name, int flags, ...) {
  mode_t mode = 0;
  // The caller passes a mode only with these flags, and reading an absent variadic argument is
  // undefined. O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared; a plain
  // test for nonzero would also match directory opens.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned));
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && fault::Strikes(FaultAt::TmpFile)) return fault::Fail();
  return __real_openat(directory, name, flags, mode);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
