#include "SaveRoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "SystemCalls.h"

namespace leveleditor {
namespace {

SaveRoad Refuse(int errnum) { return SaveRoad{Road::Refuse, errnum, {}, false, {}, false}; }

// The kernel's own attributes of a file: append-only, immutable, mount point.
std::uint64_t AttributesOf(int fd) {
  struct statx info {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, 0, &info) != 0) return 0;
  return info.stx_attributes & info.stx_attributes_mask;
}

// How many names the file has, asked of the file system itself: a FUSE file system
// may otherwise answer from a cache that has not yet seen a name made a moment
// ago, and a replace would then part the file from it.
nlink_t NamesOf(int fd, nlink_t cached) {
  struct statx info {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_NLINK, &info) != 0) return cached;
  return (info.stx_mask & STATX_NLINK) != 0 ? info.stx_nlink : cached;
}

// Whether a name made in the directory can be removed again: not in an
// append-only or immutable one.
bool TemporaryNameAllowed(const SaveTarget& target) {
  return (AttributesOf(target.directory.Get()) & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) == 0;
}

// Whether the saver may remove the old name from the directory and put a new file
// under it, checked before any new file is made there: a directory that may not
// be written or that only takes new entries (append-only) or none (immutable)
// would be left holding a temporary; a sticky directory lets only the file's or
// the directory's owner (or root) replace the file.
bool DirectoryTakesReplace(const SaveTarget& target, const struct stat& directory) {
  if (faccessat(target.directory.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  if (!TemporaryNameAllowed(target)) return false;
  const uid_t saver = geteuid();
  const bool stickyKeepsOut =
      (directory.st_mode & S_ISVTX) != 0 && saver != 0 && saver != directory.st_uid && saver != target.existing->st_uid;
  return !stickyKeepsOut;
}

// The rule of the kernel's protected_regular, applied whether that switch is on or
// off: in a sticky directory that everyone may write, a regular file that belongs
// neither to the saver nor to the directory's owner can have been put there by
// anyone, ready to receive the saver's level, which its owner could then read and
// change. Root is held to it as the kernel holds root. The writer opens existing
// files without O_CREAT, where the kernel's own check never applies.
bool PlantedInSharedDirectory(const struct stat& file, const struct stat& directory) {
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return shared && file.st_uid != geteuid() && file.st_uid != directory.st_uid;
}

// Opens the existing file for writing, and for reading too where the saver may,
// so that the in-place road can keep the old bytes. Never blocks, never takes a
// terminal.
FileDescriptor OpenExisting(const SaveTarget& target, bool& readable) {
  for (const int access : {O_RDWR, O_WRONLY}) {
    FileDescriptor file(RetryOnEintr([&] {
      return openat(target.directory.Get(), target.name.c_str(),
                    access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    readable = access == O_RDWR;
    if (file.Valid() || errno != EACCES) return file;
  }
  return FileDescriptor();
}

}  // namespace

SaveRoad ChooseRoad(const SaveTarget& target) {
  if (!target.existing) return SaveRoad{Road::Create, 0, {}, false, {}, TemporaryNameAllowed(target)};
  const struct stat& old = *target.existing;
  // Only a regular file is written; nothing else is opened for writing, so a FIFO
  // cannot block the save and a device node is never lost.
  if (S_ISDIR(old.st_mode)) return Refuse(EISDIR);
  if (!S_ISREG(old.st_mode)) {
    SaveRoad refused = Refuse(EACCES);
    refused.notRegularFile = true;
    return refused;
  }
  struct stat directory {};
  if (fstat(target.directory.Get(), &directory) != 0) return Refuse(errno);
  if (PlantedInSharedDirectory(old, directory)) return Refuse(EACCES);

  SaveRoad road;
  road.file = OpenExisting(target, road.fileReadable);
  if (!road.file.Valid()) return Refuse(errno);
  struct stat now {};
  if (fstat(road.file.Get(), &now) != 0) return Refuse(errno);
  // Something else put there since the target was found is left alone.
  if (now.st_ino != old.st_ino || now.st_dev != old.st_dev || PlantedInSharedDirectory(now, directory)) {
    return Refuse(EACCES);
  }
  if (const int errnum = ReadMetadata(road.file.Get(), now, road.metadata)) return Refuse(errnum);

  const bool oneName = NamesOf(road.file.Get(), now.st_nlink) == 1;  // a replace would part it from its other names
  const bool mountPoint = (AttributesOf(road.file.Get()) & STATX_ATTR_MOUNT_ROOT) != 0;
  const bool replaceable =
      oneName && !mountPoint && DirectoryTakesReplace(target, directory) && SaverCanReproduce(road.metadata, directory);
  road.road = replaceable ? Road::ReplaceAtomically : Road::WriteInPlace;
  return road;
}

}  // namespace leveleditor
