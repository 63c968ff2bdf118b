#include "CloneRoad.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

#include "SystemCalls.h"

namespace leveleditor {
namespace {

// The folder of unnamed files for a target whose own folder takes none (one the
// saver may not write): the user's temporary folder.
const char* TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

FileDescriptor UnnamedFileIn(int directory, const char* path) {
  return FileDescriptor(
      RetryOnEintr([&] { return openat(directory, path, O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600); }));
}

}  // namespace

FileDescriptor CloneSourceFor(int directory, int target) {
  for (const bool inFolder : {true, false}) {
    FileDescriptor source = inFolder ? UnnamedFileIn(directory, ".") : UnnamedFileIn(AT_FDCWD, TemporaryFolder());
    if (!source.Valid()) continue;
    // A clone of nothing (the empty file, to its end) asks the file systems
    // whether they clone between these two files, and changes neither.
    const int asked = CloneOver(target, source.Get(), 0);
    if (asked == 0) return source;
    if (asked != EXDEV) break;  // the target's file system clones nothing
  }
  return {};
}

int CloneOver(int target, int source, std::size_t size) {
  file_clone_range range{};
  range.src_fd = source;
  range.src_offset = 0;
  range.src_length = size;
  range.dest_offset = 0;
  return RetryOnEintr([&] { return ioctl(target, FICLONERANGE, &range); }) == 0 ? 0 : errno;
}

bool CloneRefused(int errnum) {
  return errnum == EXDEV || errnum == EOPNOTSUPP || errnum == ENOTTY || errnum == EINVAL || errnum == ENOSYS;
}

}  // namespace leveleditor
