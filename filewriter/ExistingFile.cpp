#include "ExistingFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

#include "SystemCalls.h"

namespace leveleditor {
namespace {

// The kernel's own attributes of a file: append-only, immutable, mount point.
std::uint64_t AttributesOf(int fd) {
  struct statx info {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, 0, &info) != 0) return 0;
  return info.stx_attributes & info.stx_attributes_mask;
}

}  // namespace

int OpenExisting(const SaveTarget& target, ExistingFile& file) {
  for (const int access : {O_RDWR, O_WRONLY}) {
    file.fd = FileDescriptor(RetryOnEintr([&] {
      return openat(target.directory.Get(), target.name.c_str(),
                    access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    file.readable = access == O_RDWR;
    if (file.fd.Valid()) return fstat(file.fd.Get(), &file.info) == 0 ? 0 : errno;
    if (errno != EACCES) return errno;
  }
  return errno;
}

bool HasOneName(const ExistingFile& file) {
  struct statx info {};
  nlink_t names = file.info.st_nlink;
  if (statx(file.fd.Get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_NLINK, &info) == 0 &&
      (info.stx_mask & STATX_NLINK) != 0) {
    names = info.stx_nlink;
  }
  return names == 1;
}

bool IsMountPoint(const ExistingFile& file) { return (AttributesOf(file.fd.Get()) & STATX_ATTR_MOUNT_ROOT) != 0; }

bool NamesRemovable(int directory) {
  return (AttributesOf(directory) & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) == 0;
}

}  // namespace leveleditor
