// The road on which the old file itself is overwritten: taken where it may be
// written but not replaced without changing who may read it, or not replaced at
// all. What is protected is that the file ends as the old contents or the new.
// Where the file system clones ranges between files (btrfs, XFS) and the old file
// is no longer than the new contents, they are written to an unnamed file first
// (see CloneRoad.h), where a full disk fails the write before the old file
// changes, and cloned over the old file in one call, in an unsplittable step.
// Elsewhere they are written over the old bytes, and nothing stops a reader from
// seeing the write under way. On that way:
// - a file-size limit below the size of the new contents fails the write before
//   this road is taken (see WriteFile), and SIGXFSZ cannot end the saver;
// - on btrfs, which puts every block it overwrites in a new place, the file system
//   must report room free to the saver for a new copy of each block written and a
//   margin (see RoomToOverwrite), else the write fails (ENOSPC) before the old
//   file is read or changed; other file systems are not asked;
// - the room is reserved first, so a full disk fails before any byte changes on
//   file systems that overwrite in place;
// - the old bytes are kept, and a write that comes up short (a copy-on-write file
//   system that runs out of new room after all, a device error) is undone by
//   writing them back;
// - the write, the undoing and the cut of a longer file are one unsplittable step.
// On both ways:
// - set-user-ID, set-group-ID and security.capability, which the kernel takes
//   away on a write or a clone, are given back where the saver may set them (see
//   GiveBackPrivileges), in the same unsplittable step;
// - at the end, the name must still lead to the file written, else the write fails
//   (EBUSY): a replace by another saver during the write leaves the bytes in a
//   file without the name.
// Left, on that second way: writing the old bytes back can itself fail where the
// write runs out of room on a file system that puts overwritten blocks in new
// places: one other than btrfs (XFS too, for blocks the file shares with a
// reflinked copy), or a btrfs whose reported free space overstates what a write
// can have (see RoomToOverwrite), that has a quota group limit, which the
// reported free space does not show, or where other writers take the room
// between the look and the write. A crash of the whole system during the step can
// leave any mix; a file the saver may write but not read cannot be undone.

#include "InPlaceRoad.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#include "CloneRoad.h"
#include "SystemCalls.h"
#include "Unsplittable.h"

namespace leveleditor {
namespace {

constexpr const char* FileCapabilities = "security.capability";

// Reads the first `size` bytes of the file (fewer if it is shorter). Returns 0 or
// the read's errno.
int ReadStart(int fd, std::size_t size, std::vector<std::uint8_t>& bytes) {
  bytes.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = RetryOnEintr([&] { return pread(fd, bytes.data() + got, size - got, static_cast<off_t>(got)); });
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

// Writes `bytes` at the start of the file; `written` counts what reached it.
int WriteAtStart(int fd, std::span<const std::uint8_t> bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n = RetryOnEintr(
        [&] { return pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written)); });
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// Gives back what a write takes away and the saver may set again. The kernel
// clears set-user-ID, and set-group-ID where the group may execute, on a write by
// anyone without CAP_FSETID, and drops security.capability on any write, root's
// too. The file's owner and root may set the mode again (the kernel still clears
// set-group-ID for an owner outside the file's group, as chmod does); only root
// may set file capabilities (CAP_SETFCAP). Anyone else's write leaves the file as
// the kernel left it. Best effort, system calls on data at hand only: it runs in
// the unsplittable step, after the write and after its undoing alike.
void GiveBackPrivileges(int fd, const FileMetadata& metadata) {
  const uid_t saver = geteuid();
  if (saver == 0) {
    for (const FileMetadata::Attribute& attribute : metadata.attributes) {
      if (attribute.name == FileCapabilities) {
        fsetxattr(fd, FileCapabilities, attribute.value.data(), attribute.value.size(), 0);
      }
    }
  }
  if ((saver == 0 || saver == metadata.owner) && (metadata.mode & (S_ISUID | S_ISGID)) != 0) {
    fchmod(fd, metadata.mode);
  }
}

// Whether the target's name still leads to the open file `fd`: another saver may
// have renamed a new file over it while this one wrote, and the bytes written
// then went to a file that no longer has the name.
int StillTheFile(const SaveTarget& target, int fd) {
  struct stat written {};
  struct stat named {};
  if (fstat(fd, &written) != 0) return errno;
  if (fstatat(target.directory.Get(), target.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? EBUSY : errno;
  }
  return written.st_dev == named.st_dev && written.st_ino == named.st_ino ? 0 : EBUSY;
}

// The new contents written to the unnamed file `source` and flushed there, then
// cloned over the old file. Returns 0 or the errno; one that CloneRefused names
// leaves the old file as it was, ready for the other way.
int ThroughClone(const ExistingFile& file, int source, std::span<const std::uint8_t> bytes) {
  if (const int errnum = WriteFully(source, std::as_bytes(bytes))) return errnum;
  if (RetryOnEintr([&] { return fsync(source); }) != 0) return errno;
  return RunUnsplittable([&] {
    const int errnum = CloneOver(file.fd.Get(), source, bytes.size());
    GiveBackPrivileges(file.fd.Get(), file.metadata);
    return errnum;
  });
}

// What a btrfs must report free beyond the new copies of the blocks a write over
// the old bytes puts in new places. Measured on btrfs file systems of 128 MiB to
// 1 GiB on loop devices (Linux 6.18, btrfs-progs 6.2), filled to their last
// blocks and then overwritten block by block, each flushed, until the file
// system refused: in the layout mkfs.btrfs makes by default (data and metadata in
// block groups of their own) f_bavail never counted a block that the writes did
// not get, and at times counted fewer. In the mixed layout (mkfs.btrfs --mixed,
// data and metadata in one pool) it also counts the global reserve, which only
// the file system's own metadata may use, and the metadata a write reserves:
// 1.7 MiB that no write got, on every size, where the file system held large
// files (a reserve of 1.4 MiB); 4.7 MiB on 256 MiB filled with 4 KiB files,
// where the reserve had grown to 4.2 MiB with the metadata. 8 MiB covers these;
// a mixed file system with still more metadata (19 MiB that no write got on
// 1 GiB of 4 KiB files) can pass this look and still run out.
constexpr std::uint64_t BtrfsMargin = std::uint64_t{8} << 20;

// Refuses, with ENOSPC, a write of `size` bytes over the start of the open file
// that could leave it part old, part new for want of room, as far as the file
// system tells; returns 0 where the write may go on. Only btrfs is asked: it puts
// every overwritten block in a new place, which reserving room (fallocate over
// blocks the file has) does not promise, so a full one takes the first blocks of
// the write and refuses the rest, and writing the old bytes back then finds no
// room either. Its free space to the saver (f_bavail blocks of f_bsize bytes)
// must hold a new copy of each block that holds part of the first `size` bytes,
// and the margin. Where fstatfs fails nothing says btrfs, and the write goes on
// as on any other file system: nothing is hardened on a guess.
int RoomToOverwrite(int fd, std::size_t size) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0 || info.f_type != BTRFS_SUPER_MAGIC || info.f_bsize <= 0) return 0;
  const auto blockSize = static_cast<std::uint64_t>(info.f_bsize);
  const std::uint64_t blocks = (std::uint64_t{size} + blockSize - 1) / blockSize;
  const std::uint64_t needed = blocks * blockSize + BtrfsMargin;
  const std::uint64_t available = info.f_bavail > std::numeric_limits<std::uint64_t>::max() / blockSize
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : info.f_bavail * blockSize;
  return available >= needed ? 0 : ENOSPC;
}

// Writes the new contents over the old bytes: see the list at the top.
int ThroughOverwrite(const ExistingFile& file, off_t oldSize, std::span<const std::uint8_t> bytes) {
  const int fd = file.fd.Get();
  const auto size = static_cast<off_t>(bytes.size());
  std::vector<std::uint8_t> old;
  if (file.readable) {
    if (const int errnum = ReadStart(fd, bytes.size(), old)) return errnum;
  }
  if (RetryOnEintr([&] { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    return errno;
  }
  return RunUnsplittable([&] {
    std::size_t written = 0;
    const int errnum = WriteAtStart(fd, bytes, written);
    if (errnum != 0) {
      std::size_t restored = 0;
      if (written > 0 && file.readable) {
        WriteAtStart(fd, std::span(old).first(std::min(written, old.size())), restored);
      }
      if (oldSize < static_cast<off_t>(written)) RetryOnEintr([&] { return ftruncate(fd, oldSize); });
      GiveBackPrivileges(fd, file.metadata);
      return errnum;
    }
    const int cut = oldSize > size && RetryOnEintr([&] { return ftruncate(fd, size); }) != 0 ? errno : 0;
    GiveBackPrivileges(fd, file.metadata);
    return cut;
  });
}

}  // namespace

int WriteInPlace(const SaveTarget& target, const ExistingFile& file, std::span<const std::uint8_t> bytes) {
  const int fd = file.fd.Get();
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  const auto oldSize = info.st_size;
  // A clone over a longer file would leave its tail, and cutting that off would be
  // a second step.
  const FileDescriptor source =
      oldSize <= static_cast<off_t>(bytes.size()) ? CloneSourceFor(target.directory.Get(), fd) : FileDescriptor();
  int step = 0;
  bool cloned = false;
  if (source.Valid()) {
    step = ThroughClone(file, source.Get(), bytes);
    cloned = !CloneRefused(step);
  }
  if (!cloned) {
    // Refused before the old bytes are read or changed where a lack of room could tear the file.
    if (const int room = RoomToOverwrite(fd, bytes.size())) return room;
    step = ThroughOverwrite(file, oldSize, bytes);
  }
  if (step != 0) return step;
  if (RetryOnEintr([&] { return fsync(fd); }) != 0) return errno;
  // A write reports success only where the file the name leads to holds the new bytes.
  return StillTheFile(target, fd);
}

}  // namespace leveleditor
