#pragma once
// Makes the file writer's system calls fail on demand. Nothing fails unless a test
// arms a fault; the fault is cleared when the Armed object goes out of scope.
// Faults of different kinds may be armed at once, up to four.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace leveleditor::testing {

// `Write` is write and pwrite; `TmpFile` is the creation of an unnamed file (openat with O_TMPFILE);
// `DirectorySync` an fsync of a directory; `Unlink` the removal of a name (unlinkat); `Clone` a
// clone of a range of one or more bytes between files (ioctl FICLONERANGE); `Statfs` a look at an open
// file's file system (fstatfs).
enum class FaultAt {
  Write,
  Fsync,
  DirectorySync,
  Rename,
  Link,
  Fallocate,
  Fchmod,
  Fchown,
  TmpFile,
  Unlink,
  Clone,
  Statfs
};

struct Fault {
  FaultAt at = FaultAt::Write;
  int errnum = 0;
  // For writes: how many bytes succeed before the fault strikes.
  std::size_t bytesBefore = 0;
  // How many calls fail before the fault clears; negative: every call.
  int times = -1;
};

// Arms `fault` while it lives. Arming a second fault of a kind already armed, or a
// fifth fault, throws std::logic_error.
class ArmedFault {
 public:
  explicit ArmedFault(Fault fault);
  ~ArmedFault();
  ArmedFault(const ArmedFault&) = delete;
  ArmedFault& operator=(const ArmedFault&) = delete;

 private:
  std::size_t slot_;
};

// Runs `look` just before each link of a file into a directory (linkat) and each
// rename, with the descriptor of the directory (and, for a link, of the file, -1
// for a rename), while it is set. A save links and renames a replacing file in a
// vfork child that shares this process's memory: `look` may run there, and what
// it records (also test failures) is seen by the test as usual.
class Watch {
 public:
  using Look = std::function<void(int directory, int file)>;
  explicit Watch(Look look);
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
};

// Runs `step` just before each reservation of room (fallocate), while it is set:
// the in-place road's first step on the file, where a test changes what the
// target's name leads to while a save writes.
class BeforeFallocate {
 public:
  explicit BeforeFallocate(std::function<void()> step);
  ~BeforeFallocate();
  BeforeFallocate(const BeforeFallocate&) = delete;
  BeforeFallocate& operator=(const BeforeFallocate&) = delete;
};

// While it lives, every fstatfs that succeeds reports `bytes` (rounded down to the
// file system's blocks) as the room free to the saver (f_bavail), whatever the
// file system holds; the rest of its answer, the type too, is the real one.
class ReportedFreeSpace {
 public:
  explicit ReportedFreeSpace(std::uint64_t bytes);
  ~ReportedFreeSpace();
  ReportedFreeSpace(const ReportedFreeSpace&) = delete;
  ReportedFreeSpace& operator=(const ReportedFreeSpace&) = delete;
};

// How many calls of each kind were made since the last reset.
struct CallCounts {
  int fchown = 0;
  int fchmod = 0;
  int fallocate = 0;
  int link = 0;
  int clone = 0;  // clones of one or more bytes
};
CallCounts& Counts();

}  // namespace leveleditor::testing
