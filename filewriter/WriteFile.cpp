#include "WriteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ExistingFile.h"
#include "FileMetadata.h"
#include "FileSizeLimit.h"
#include "InPlaceRoad.h"
#include "NewFileRoads.h"
#include "SaveTarget.h"

namespace leveleditor {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The rule of the kernel's protected_regular, applied whether that switch is on or
// off: in a sticky directory that everyone may write, a regular file that belongs
// neither to the saver nor to the directory's owner can have been put there by
// anyone, ready to receive the saver's bytes, which its owner could then read and
// change. Root is held to it as the kernel holds root. The writer opens existing
// files without O_CREAT, where the kernel's own check never applies.
bool PlantedInSharedDirectory(const struct stat& file, const struct stat& directory) {
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return shared && file.st_uid != geteuid() && file.st_uid != directory.st_uid;
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_ino == other.st_ino && one.st_dev == other.st_dev;
}

// Whether the saver may remove the old name from the directory and put a new file
// under it, checked before any new file is made there: a directory that may not
// be written or that only takes new entries (append-only) or none (immutable)
// would be left holding a temporary; a sticky directory lets only the file's or
// the directory's owner (or root) replace the file.
bool DirectoryTakesReplace(const SaveTarget& target, const struct stat& directory) {
  if (faccessat(target.directory.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  if (!NamesRemovable(target.directory.Get())) return false;
  const uid_t saver = geteuid();
  const bool stickyKeepsOut =
      (directory.st_mode & S_ISVTX) != 0 && saver != 0 && saver != directory.st_uid && saver != target.existing->st_uid;
  return !stickyKeepsOut;
}

// The file system makes no unnamed files (O_TMPFILE): a FUSE file system, an old
// kernel, a file system that lacks them.
bool NoUnnamedFiles(const NewFileOutcome& outcome) {
  const int errnum = outcome.errnum;
  return outcome.stage == NewFileStage::Make && (errnum == EOPNOTSUPP || errnum == EISDIR || errnum == EINVAL);
}

// Another saver gave the name to a file of its own before the new file could take it.
bool TakenMeanwhile(const NewFileOutcome& outcome) {
  return outcome.stage == NewFileStage::Place && outcome.errnum == EEXIST;
}

// Refusals of a replacement that writing the file in place gets round: metadata
// the new file may not be given after all, or a rename that the directory's
// permission or stickiness, or a file that is a mount point, refuses.
bool InPlaceGetsRound(const NewFileOutcome& outcome) {
  const int errnum = outcome.errnum;
  if (outcome.stage == NewFileStage::Metadata) return errnum == EPERM || errnum == EACCES || errnum == ENOTSUP;
  if (outcome.stage == NewFileStage::Place) {
    return errnum == EACCES || errnum == EPERM || errnum == EBUSY || errnum == EXDEV;
  }
  return false;
}

// How often a name that another saver creates between the look and the creation
// is looked at again.
constexpr int MaxLooks = 8;

}  // namespace

// Makes `path` hold `bytes` (see WriteFile.h): the whole decision of a write, from
// the first look at the target to every fallback; the roads are the functions it
// calls. The policy:
// - Refused before anything is looked at: a name holding a NUL, which the system
//   would cut to a shorter name, some other file (EINVAL); contents longer than
//   the file-size limit (EFBIG). SIGXFSZ is blocked while the write runs.
// - The target (FindSaveTarget): symbolic links are followed one at a time and
//   checked first; another user's link in a sticky directory that everyone may
//   write is refused (EACCES), as is a link of /proc whose text does not lead to
//   the very file the kernel reaches. CreateOnly refuses any entry of the name,
//   a dangling link too (EEXIST).
// - No file has the name: a new file appears under it whole, made without a name
//   (O_TMPFILE), else, where the file system makes none, under a hidden temporary
//   name, but not in an append-only or immutable directory, where that name could
//   never be removed again (EPERM). Where another saver takes the name first,
//   CreateOnly fails (EEXIST) and Replace looks again, at most MaxLooks times.
// - Refused: a directory (EISDIR); anything else that is no regular file (EACCES,
//   notRegularFile), never opened, so a FIFO cannot block and a device is never
//   lost; in a sticky directory that everyone may write, a file of neither the
//   saver nor the directory's owner (EACCES, root too); a file the saver may not
//   open for writing (open's errno); a file other than the one looked at, or
//   planted since (EACCES).
// - Replaced: the old file is replaced by a new one only where that changes
//   nothing about who may read or write it and where it is found: the file has one
//   name, is not a mount point, the directory lets the saver replace it (written
//   and searched, not append-only or immutable, its stickiness does not keep the
//   saver out), and the saver can give the new file the old one's owner, group,
//   mode, ACL and other extended attributes (SaverCanReproduce).
// - Written in place: every other regular file the saver may open for writing
//   (with InPlace, every one);
//   all its names then see the new contents, cloned over the old ones from an
//   unnamed file where the file system can, else written over them; on btrfs only
//   where it reports room for a new copy of every block written and a margin,
//   else ENOSPC before any byte changes (see InPlaceRoad.cpp).
// - Late fallback: a replacement whose new file may not be given the metadata
//   after all (EPERM, EACCES, ENOTSUP), or whose rename the directory refuses
//   (EACCES, EPERM, EBUSY, EXDEV), goes in place instead; every other failure ends
//   the replacement with the old file as it was.
WriteResult WriteFile(const std::string& path, Bytes bytes, WriteMode mode) {
  if (path.find('\0') != std::string::npos) return {EINVAL};
  if (!FileSizeLimitAllows(bytes.size())) return {EFBIG};
  const FileSizeSignalBlocked sigxfszBlocked;
  for (int look = 0; look < MaxLooks; ++look) {
    SaveTarget target;
    const int found = mode == WriteMode::CreateOnly ? FindNewFileTarget(path, target) : FindSaveTarget(path, target);
    if (found != 0) return {found};
    if (!target.existing) {
      const bool temporaryNameAllowed = NamesRemovable(target.directory.Get());
      NewFileOutcome created = ThroughUnnamedFile(target, bytes, nullptr);
      if (NoUnnamedFiles(created)) {
        created = temporaryNameAllowed ? ThroughTemporaryName(target, bytes, nullptr) : NewFileOutcome{EPERM};
      }
      if (!TakenMeanwhile(created)) return {created.errnum};
      if (mode == WriteMode::CreateOnly) return {EEXIST};
      continue;  // the name was taken meanwhile: the file that took it is to be replaced
    }
    const struct stat& old = *target.existing;
    if (S_ISDIR(old.st_mode)) return {EISDIR};
    if (!S_ISREG(old.st_mode)) return {EACCES, true};
    struct stat directory {};
    if (fstat(target.directory.Get(), &directory) != 0) return {errno};
    if (PlantedInSharedDirectory(old, directory)) return {EACCES};
    ExistingFile file;
    if (const int errnum = OpenExisting(target, file)) return {errnum};
    if (!SameFile(file.info, old) || PlantedInSharedDirectory(file.info, directory)) return {EACCES};
    if (const int errnum = ReadMetadata(file.fd.Get(), file.info, file.metadata)) return {errnum};
    if (mode != WriteMode::InPlace && HasOneName(file) && !IsMountPoint(file) &&
        DirectoryTakesReplace(target, directory) && SaverCanReproduce(file.metadata, directory)) {
      NewFileOutcome replaced = ThroughUnnamedFile(target, bytes, &file.metadata);
      if (NoUnnamedFiles(replaced)) replaced = ThroughTemporaryName(target, bytes, &file.metadata);
      if (!InPlaceGetsRound(replaced)) return {replaced.errnum};
    }
    return {WriteInPlace(target, file, bytes)};
  }
  return {EEXIST};
}

}  // namespace leveleditor
