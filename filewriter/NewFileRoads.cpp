// A new file stays without a name (O_TMPFILE) until it is complete; where the file
// system cannot make unnamed files, it has a hidden temporary name, and then
// everything from its creation to its rename or removal is one unsplittable step,
// so that no temporary is left behind by a kill of the saver. A temporary name
// that the file system refuses to remove again (an I/O error of a FUSE file
// system, the directory made append-only meanwhile) stays; the write keeps the
// outcome it has, and one line on standard error names what stays.

#include "NewFileRoads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "FileDescriptor.h"
#include "SystemCalls.h"
#include "Unsplittable.h"

namespace leveleditor {
namespace {

using Bytes = std::span<const std::uint8_t>;

// A hidden name for a file on its way to the target's; the next one is made in
// place, without allocating, so that it can be taken inside an unsplittable step.
class TemporaryName {
 public:
  TemporaryName() {
    static std::mt19937_64 random{std::random_device{}()};
    (void)std::snprintf(name_, sizeof name_, ".leveleditor-%09u.tmp", static_cast<unsigned>(random() % 1000000000));
  }
  const char* Get() const { return name_; }
  void Next() {
    for (char* digit = name_ + DigitsEnd - 1; digit >= name_ + DigitsBegin; --digit) {
      if (++*digit <= '9') return;
      *digit = '0';
    }
  }

 private:
  static constexpr int DigitsBegin = 13, DigitsEnd = 22;  // after ".leveleditor-"
  char name_[32];
};

constexpr int NameAttempts = 100;

// Removes a temporary name from the directory. A failure is tried once more, for
// an error that passes (a FUSE file system's); a name that is already gone
// (someone else removed it) counts as removed. Returns 0 or the last errno.
// System calls only.
int RemoveTemporaryName(int directory, const char* name) {
  int errnum = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (RetryOnEintr([&] { return unlinkat(directory, name, 0); }) == 0 || errno == ENOENT) return 0;
    errnum = errno;
  }
  return errnum;
}

// What a temporary name that could not be removed is: a second name of the file
// just saved (it was linked in under the target's name), or a file of its own,
// holding the new contents or part of them, beside a write that failed or went on
// in place.
enum class Leftover { SavedFile, OwnFile };

// Says on standard error that a temporary name stays in the directory of the file
// saved to, in one line that begins with the program's name, as the programs'
// own messages on standard error do. It names only the temporary (a name of the
// writer's own making) and the system's reason, so that no file name can fake a
// line. Runs after the unsplittable step, where it may allocate.
void ReportLeftover(const char* name, Leftover leftover, int errnum) {
  char buffer[256];
  const char* reason = strerror_r(errnum, buffer, sizeof buffer);
  if (leftover == Leftover::SavedFile) {
    (void)std::fprintf(stderr,
                       "%s: the file is saved, but its temporary name '%s' beside it could not be removed and "
                       "stays as a second name of the file: %s\n",
                       program_invocation_short_name, name, reason);
  } else {
    (void)std::fprintf(stderr, "%s: the temporary file '%s' beside the file saved to could not be removed: %s\n",
                       program_invocation_short_name, name, reason);
  }
}

// The new file has its name: the write has succeeded. Making it durable is all
// that is left, and its failure changes nothing the user could act on.
NewFileOutcome Flushed(const SaveTarget& target, NewFileOutcome outcome) {
  if (outcome.errnum == 0 && target.directoryReadable) {
    RetryOnEintr([&] { return fsync(target.directory.Get()); });
  }
  return outcome;
}

// Writes the bytes into the new file, gives a replacement its metadata, and
// flushes it. A brand-new file keeps the mode it was created with. System calls
// only.
NewFileOutcome Fill(int fd, Bytes bytes, const FileMetadata* metadata) {
  if (const int errnum = WriteFully(fd, std::as_bytes(bytes))) return {errnum, NewFileStage::Fill};
  const int errnum = metadata ? ApplyMetadata(fd, *metadata) : 0;
  if (errnum != 0) return {errnum, NewFileStage::Metadata};
  if (RetryOnEintr([&] { return fsync(fd); }) != 0) return {errno, NewFileStage::Fill};
  return {0, NewFileStage::Fill};
}

// Gives the file `from` the target's name: over the old file for a replacement;
// for a new file only if the name is still free, by a rename that refuses to
// replace, or, where the file system lacks that (FUSE file systems such as
// bindfs), by a link, which never replaces, and the removal of `from`. Once the
// link is made, the target's name holds the whole new file: the write has
// succeeded, and a removal of `from` that fails cannot undo that (removing the
// target's name again could remove a file that took it meanwhile). Its errno is
// then left in `leftover`, for the report.
int Rename(int directory, const char* from, const char* to, bool replace, int& leftover) {
  if (renameat2(directory, from, directory, to, replace ? 0 : RENAME_NOREPLACE) == 0) return 0;
  if (replace || (errno != EINVAL && errno != ENOSYS)) return errno;
  if (linkat(directory, from, directory, to, 0) != 0) return errno;
  leftover = RemoveTemporaryName(directory, from);
  return 0;
}

// Links the unnamed file in as `name`, through the descriptor itself, else its
// /proc name, as systemd's link_tmpfile does. System calls only.
int LinkUnnamed(int fd, const char* procName, int directory, const char* name) {
  if (linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;
  return linkat(AT_FDCWD, procName, directory, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Gives the complete unnamed file the target's name: a new file is linked in
// under it, which never replaces anything; a replacement is linked in under a
// temporary name and renamed over the old file in one unsplittable step, which
// removes the temporary name again if the rename fails, or reports it where it
// cannot.
int TakePlace(int fd, const SaveTarget& target, bool replace) {
  const int directory = target.directory.Get();
  char procName[32];
  (void)std::snprintf(procName, sizeof procName, "/proc/self/fd/%d", fd);
  if (!replace) return LinkUnnamed(fd, procName, directory, target.name.c_str());
  TemporaryName name;
  int leftover = 0;  // why the temporary name could not be removed; 0 where it was
  const int placed = RunUnsplittable([&] {
    int errnum = EEXIST;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
      errnum = LinkUnnamed(fd, procName, directory, name.Get());
      if (errnum != EEXIST) break;
      name.Next();
    }
    if (errnum != 0) return errnum;
    if (renameat2(directory, name.Get(), directory, target.name.c_str(), 0) == 0) return 0;
    errnum = errno;
    leftover = RemoveTemporaryName(directory, name.Get());
    return errnum;
  });
  if (leftover != 0) ReportLeftover(name.Get(), Leftover::OwnFile, leftover);
  return placed;
}

}  // namespace

NewFileOutcome ThroughUnnamedFile(const SaveTarget& target, Bytes bytes, const FileMetadata* metadata) {
  // A brand-new file is made with the usual 0666, so that the umask and the
  // directory's default ACL decide its mode, as for any new file; nobody can open
  // a file without a name. A replacement starts owner-only.
  const FileDescriptor fd(RetryOnEintr(
      [&] { return openat(target.directory.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, metadata ? 0600 : 0666); }));
  if (!fd.Valid()) return {errno, NewFileStage::Make};
  if (const int errnum = WriteFully(fd.Get(), std::as_bytes(bytes))) return {errnum, NewFileStage::Fill};
  if (metadata) {
    if (const int errnum = ApplyMetadata(fd.Get(), *metadata)) return {errnum, NewFileStage::Metadata};
  }
  if (RetryOnEintr([&] { return fsync(fd.Get()); }) != 0) return {errno, NewFileStage::Fill};
  return Flushed(target, {TakePlace(fd.Get(), target, metadata != nullptr), NewFileStage::Place});
}

// A brand-new file is created with the usual 0666, so that the kernel gives it
// what any new file gets there: the umask, or the directory's default ACL where
// it has one. A later fchmod would override that ACL (it rewrites the ACL's mask
// and its entry for others). A replacement starts owner-only and then gets the
// old file's metadata. A temporary name that stays is reported.
NewFileOutcome ThroughTemporaryName(const SaveTarget& target, Bytes bytes, const FileMetadata* metadata) {
  const int directory = target.directory.Get();
  const char* targetName = target.name.c_str();
  const mode_t createMode = metadata ? 0600 : 0666;
  TemporaryName name;
  NewFileOutcome outcome;
  int leftover = 0;  // why the temporary name could not be removed; 0 where it was
  const int created = RunUnsplittable([&] {
    int fd = -1;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
      fd = RetryOnEintr([&] {
        return openat(directory, name.Get(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
      });
      if (fd >= 0 || errno != EEXIST) break;
      name.Next();
    }
    if (fd < 0) return errno;
    outcome = Fill(fd, bytes, metadata);
    close(fd);
    if (outcome.errnum == 0) {
      outcome = {Rename(directory, name.Get(), targetName, metadata != nullptr, leftover), NewFileStage::Place};
    }
    if (outcome.errnum != 0) leftover = RemoveTemporaryName(directory, name.Get());
    return 0;
  });
  if (created != 0) return {created, NewFileStage::Make};
  if (leftover != 0) {
    ReportLeftover(name.Get(), outcome.errnum == 0 ? Leftover::SavedFile : Leftover::OwnFile, leftover);
  }
  return Flushed(target, outcome);
}

}  // namespace leveleditor
