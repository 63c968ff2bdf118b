/*
 * Stands between the file writer and the kernel: each wrapper either fails with a chosen errno or
 * passes the call on to the real function. Guard objects built by a test fill the shared state
 * below (fault slots, hooks, reported free space) and clear it when destroyed. A wrapper asks
 * Strikes whether its kind of fault is due, which also uses up one of the fault's limited
 * failures, and Fail turns the answer into errno and -1. Counters and hooks come before that
 * decision, so calls that are made to fail are counted and observed too.
 */
#include "FaultInjection.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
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
int __real_unlinkat(int directory, const char* name, int flags);
int __real_ioctl(int fd, unsigned long request, ...);
int __real_fstatfs(int fd, struct statfs* info);
}

namespace leveleditor::testing {
namespace {

// The faults armed now, each in a slot of its own; no allocation, as the wrappers
// also run in the writer's vfork child.
std::array<std::optional<Fault>, 4> armed;
// Shared by write and pwrite, and advanced only while a Write fault is armed, so a save that mixes
// both calls uses up one common allowance.
std::size_t bytesWritten = 0;
Watch::Look watcher;
std::function<void()> beforeFallocate;
std::optional<std::uint64_t> reportedFree;
CallCounts counts;

// The armed fault of kind `at`, or nullptr.
Fault* ArmedAt(FaultAt at) {
  for (std::optional<Fault>& fault : armed) {
    if (fault && fault->at == at) return &*fault;
  }
  return nullptr;
}

// The fault that makes this call of `at` fail, or nullptr; counts the failure.
Fault* Strikes(FaultAt at) {
  Fault* fault = ArmedAt(at);
  // A fault whose count has run down to 0 stays in its slot but no longer strikes. With times 1
  // the first call fails and later ones go through; a negative count is never decremented, so it
  // strikes for as long as it is armed.
  if (fault == nullptr || fault->times == 0) return nullptr;
  if (fault->times > 0) --fault->times;
  return fault;
}

int Fail(const Fault* fault) {
  errno = fault->errnum;
  return -1;
}

bool IsDirectory(int fd) {
  struct stat info {};
  // A descriptor that fstat cannot examine counts as no directory, so its fsync is matched against
  // Fsync faults.
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// The size of the array is no valid slot, so it serves as the mark for "no free slot found" until
// the loop picks one.
ArmedFault::ArmedFault(Fault fault) : slot_(armed.size()) {
  if (ArmedAt(fault.at) != nullptr) throw std::logic_error("a fault of this kind is armed already");
  for (std::size_t slot = 0; slot < armed.size(); ++slot) {
    if (!armed[slot]) {
      slot_ = slot;
      break;
    }
  }
  if (slot_ == armed.size()) throw std::logic_error("too many faults armed at once");
  armed[slot_] = fault;
  // Each Write fault counts its bytesBefore from the moment it is armed, not from what an earlier
  // fault let through.
  if (fault.at == FaultAt::Write) bytesWritten = 0;
}

ArmedFault::~ArmedFault() { armed[slot_].reset(); }

// There is one watcher at a time: a second Watch replaces the first, and the end of either clears
// it.
Watch::Watch(Look look) { watcher = std::move(look); }
Watch::~Watch() { watcher = nullptr; }

BeforeFallocate::BeforeFallocate(std::function<void()> step) { beforeFallocate = std::move(step); }
BeforeFallocate::~BeforeFallocate() { beforeFallocate = nullptr; }

ReportedFreeSpace::ReportedFreeSpace(std::uint64_t bytes) { reportedFree = bytes; }
ReportedFreeSpace::~ReportedFreeSpace() { reportedFree.reset(); }

CallCounts& Counts() { return counts; }

}  // namespace leveleditor::testing

using leveleditor::testing::FaultAt;
namespace fault = leveleditor::testing;

extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
  const fault::Fault* armed = fault::ArmedAt(FaultAt::Write);
  if (armed == nullptr) return __real_write(fd, buffer, count);
  // Bytes that may still succeed. The min keeps the unsigned subtraction from wrapping once more
  // than bytesBefore has been written. With bytesBefore 4000 and a first write of 10880, 4000
  // bytes go out as a short write; the caller's next call finds 0 allowed and fails.
  const std::size_t allowed = armed->bytesBefore - std::min(armed->bytesBefore, fault::bytesWritten);
  if (allowed == 0) {
    if (const fault::Fault* strikes = fault::Strikes(FaultAt::Write)) return fault::Fail(strikes);
  }
  // Reaching here with nothing allowed means the fault's failures are used up, so the full count
  // is written; otherwise the write is cut to the allowance.
  const ssize_t written = __real_write(fd, buffer, allowed == 0 ? count : std::min(count, allowed));
  if (written > 0) fault::bytesWritten += static_cast<std::size_t>(written);
  return written;
}

// Writes at an offset (the in-place road's) meet the same fault as writes.
extern "C" ssize_t __wrap_pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  const fault::Fault* armed = fault::ArmedAt(FaultAt::Write);
  if (armed == nullptr) return __real_pwrite(fd, buffer, count, offset);
  const std::size_t allowed = armed->bytesBefore - std::min(armed->bytesBefore, fault::bytesWritten);
  if (allowed == 0) {
    if (const fault::Fault* strikes = fault::Strikes(FaultAt::Write)) return fault::Fail(strikes);
  }
  const ssize_t written = __real_pwrite(fd, buffer, allowed == 0 ? count : std::min(count, allowed), offset);
  if (written > 0) fault::bytesWritten += static_cast<std::size_t>(written);
  return written;
}

extern "C" int __wrap_fsync(int fd) {
  if (const fault::Fault* strikes = fault::Strikes(fault::IsDirectory(fd) ? FaultAt::DirectorySync : FaultAt::Fsync)) {
    return fault::Fail(strikes);
  }
  return __real_fsync(fd);
}

extern "C" int __wrap_renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) {
  if (fault::watcher) fault::watcher(toDirectory, -1);
  if (const fault::Fault* strikes = fault::Strikes(FaultAt::Rename)) return fault::Fail(strikes);
  return __real_renameat2(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int __wrap_linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
  ++fault::counts.link;
  // With AT_EMPTY_PATH the first descriptor can be the file being linked, so the watcher gets it;
  // without the flag it is a directory, and the watcher gets -1.
  if (fault::watcher) fault::watcher(toDirectory, (flags & AT_EMPTY_PATH) != 0 ? fromDirectory : -1);
  if (const fault::Fault* strikes = fault::Strikes(FaultAt::Link)) return fault::Fail(strikes);
  return __real_linkat(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int __wrap_fallocate(int fd, int mode, off_t offset, off_t length) {
  ++fault::counts.fallocate;
  // Runs before the fault is considered, so the step takes effect even when the reservation is
  // then made to fail.
  if (fault::beforeFallocate) fault::beforeFallocate();
  if (const fault::Fault* strikes = fault::Strikes(FaultAt::Fallocate)) return fault::Fail(strikes);
  return __real_fallocate(fd, mode, offset, length);
}

extern "C" int __wrap_fchmod(int fd, mode_t mode) {
  ++fault::counts.fchmod;
  if (const fault::Fault* strikes = fault::Strikes(FaultAt::Fchmod)) return fault::Fail(strikes);
  return __real_fchmod(fd, mode);
}

extern "C" int __wrap_fchown(int fd, uid_t owner, gid_t group) {
  ++fault::counts.fchown;
  if (const fault::Fault* strikes = fault::Strikes(FaultAt::Fchown)) return fault::Fail(strikes);
  return __real_fchown(fd, owner, group);
}

extern "C" int __wrap_openat(int directory, const char* name, int flags, ...) {
  mode_t mode = 0;
  // The caller passes a mode only when a file may be created, so only then is it read. O_TMPFILE
  // includes the bit of O_DIRECTORY, hence the comparison with the whole mask: a plain directory
  // open must not match.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    // Read as unsigned, the type in which a mode_t arrives through variable arguments.
    mode = static_cast<mode_t>(va_arg(arguments, unsigned));
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    if (const fault::Fault* strikes = fault::Strikes(FaultAt::TmpFile)) return fault::Fail(strikes);
  }
  return __real_openat(directory, name, flags, mode);
}

extern "C" int __wrap_unlinkat(int directory, const char* name, int flags) {
  if (const fault::Fault* strikes = fault::Strikes(FaultAt::Unlink)) return fault::Fail(strikes);
  return __real_unlinkat(directory, name, flags);
}
extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  // The request is checked first, because only for FICLONERANGE does the argument point to a
  // file_clone_range. A length of 0 goes to the real call, neither counted nor failed.
  if (request == FICLONERANGE && static_cast<const file_clone_range*>(argument)->src_length != 0) {
    ++fault::Counts().clone;
    if (const fault::Fault* strikes = fault::Strikes(FaultAt::Clone)) return fault::Fail(strikes);
  }
  return __real_ioctl(fd, request, argument);
}

extern "C" int __wrap_fstatfs(int fd, struct statfs* info) {
  if (const fault::Fault* strikes = fault::Strikes(FaultAt::Statfs)) return fault::Fail(strikes);
  const int result = __real_fstatfs(fd, info);
  // Only a successful answer is altered, and a block size of 0 would divide by zero. With
  // 4096-byte blocks, 10000 reported bytes become 2 free blocks.
  if (result == 0 && fault::reportedFree && info->f_bsize > 0) {
    info->f_bavail = *fault::reportedFree / static_cast<std::uint64_t>(info->f_bsize);
  }
  return result;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
