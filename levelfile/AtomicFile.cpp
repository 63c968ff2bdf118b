#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "FileDescriptor.h"
#include "IoError.h"
#include "SaveTarget.h"
#include "SystemCalls.h"
#include "Unsplittable.h"

namespace leveleditor {
namespace {

[[noreturn]] void ThrowErrno(int errnum) { throw EInOutError::FromErrno(errnum); }

void ThrowIfFailed(int errnum) {
  if (errnum != 0) ThrowErrno(errnum);
}

int Sync(int fd) { return RetryOnEintr([&] { return fsync(fd); }) == 0 ? 0 : errno; }

bool IsPermissionError(int errnum) { return errnum == EACCES || errnum == EPERM; }

// The permission bits a new file gets from the process's umask.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    unsigned mask = 0;
    if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1) return 0666 & ~static_cast<mode_t>(mask);
  }
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

// The new contents, written to a file that has no name, or only a hidden
// temporary one, until it takes the target's place.
class NewContents {
 public:
  // Creates the file in `directory`: unnamed where the file system allows it, else
  // under a fresh hidden name, owner-only. Returns nothing and sets `errnum` when
  // the directory refuses a new file.
  static std::optional<NewContents> Create(const SaveTarget& target, int& errnum) {
    const int directory = target.directory.Get();
    // A brand-new file is created with the usual 0666, so that the umask or the
    // directory's default ACL decide its mode, as for any new file: nobody can
    // open a file without a name. A replacing file starts owner-only.
    const mode_t mode = target.existing ? 0600 : 0666;
    FileDescriptor fd(RetryOnEintr([&] { return openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); }));
    if (fd.Valid()) return NewContents(target, std::move(fd), "");
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      errnum = errno;
      return std::nullopt;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = TemporaryName();
      fd.Reset(RetryOnEintr([&] {
        return openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      }));
      if (fd.Valid()) return NewContents(target, std::move(fd), std::move(name));
      if (errno != EEXIST) break;
    }
    errnum = errno;
    return std::nullopt;
  }

  NewContents(NewContents&& other) noexcept
      : target_(other.target_), fd_(std::move(other.fd_)), name_(std::exchange(other.name_, "")) {
    std::memcpy(procName_, other.procName_, sizeof procName_);
  }
  NewContents& operator=(NewContents&&) = delete;
  ~NewContents() { Discard(); }

  int Fd() const { return fd_.Get(); }

  // Gives the file the owner, group and permission bits it will have as the
  // target: an existing file's where the saver may set them (root may set all;
  // others keep the group if they belong to it, and become the owner), the
  // default for a new file. Calls only what changes something.
  void TakeOwnerAndMode() {
    struct stat now {};
    if (fstat(Fd(), &now) != 0) ThrowErrno(errno);
    mode_t mode = now.st_mode & 07777;
    bool ownerChanged = false;
    if (target_.existing) {
      const struct stat& old = *target_.existing;
      mode = old.st_mode & 07777;
      const uid_t owner = geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
      if ((owner != static_cast<uid_t>(-1) && owner != now.st_uid) || old.st_gid != now.st_gid) {
        if (fchown(Fd(), owner, old.st_gid) == 0) {
          ownerChanged = true;
        } else if (!IsPermissionError(errno) && errno != EINVAL && errno != EOPNOTSUPP) {
          ThrowErrno(errno);
        }
      }
    } else if (!name_.empty()) {
      mode = NewFileMode();
    }
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    if (mode != (now.st_mode & 07777) || (ownerChanged && (mode & (S_ISUID | S_ISGID)) != 0)) {
      if (fchmod(Fd(), mode) != 0) ThrowErrno(errno);
    }
  }

  // Gives the flushed file the target's name. Returns 0 or the errno of the rename
  // that failed; the file is then still ours to discard.
  int TakePlace() {
    const int directory = target_.directory.Get();
    const char* targetName = target_.name.c_str();
    if (name_.empty()) {
      // Unnamed: a new file is linked in directly under its name.
      if (!target_.existing) return Link(target_.name);
      // A replacing one gets a hidden name for the instant before the rename;
      // both run where a kill of the saver cannot part them, so that no
      // temporary file is left behind.
      for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName();
        bool linked = false;
        const int errnum = RunUnsplittable([&] {
          if (const int linkErrno = Link(name)) return linkErrno;
          linked = true;
          return renameat2(directory, name.c_str(), directory, targetName, 0) == 0 ? 0 : errno;
        });
        if (errnum == EEXIST && !linked) continue;
        if (errnum != 0 && linked) name_ = name;  // linked but not renamed: to discard
        return errnum;
      }
      return EEXIST;
    }
    const unsigned flags = target_.existing ? 0 : RENAME_NOREPLACE;
    if (renameat2(directory, name_.c_str(), directory, targetName, flags) != 0) return errno;
    name_.clear();
    return 0;
  }

  // Removes the file if it has not taken its place.
  void Discard() {
    fd_.Reset();
    if (!name_.empty()) unlinkat(target_.directory.Get(), name_.c_str(), 0);
    name_.clear();
  }

  int Close() { return fd_.Close(); }

 private:
  NewContents(const SaveTarget& target, FileDescriptor fd, std::string name)
      : target_(target), fd_(std::move(fd)), name_(std::move(name)) {
    std::snprintf(procName_, sizeof procName_, "/proc/self/fd/%d", fd_.Get());
  }

  static std::string TemporaryName() {
    static std::mt19937_64 random{std::random_device{}()};
    return ".leveleditor-" + std::to_string(random() % 1000000000) + ".tmp";
  }

  // Links the unnamed file in as `name`, through the descriptor itself, else its
  // /proc name, as systemd's link_tmpfile does. Allocates nothing: it also runs in
  // the child of RunUnsplittable.
  int Link(const std::string& name) const {
    const int directory = target_.directory.Get();
    if (linkat(Fd(), "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    if (linkat(AT_FDCWD, procName_, directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
  }

  const SaveTarget& target_;
  FileDescriptor fd_;
  std::string name_;  // the temporary name it has now, if any
  char procName_[32];
};

// Overwrites the existing target where it stands: only where it may be written but
// not replaced. The room is reserved first, so a full disk fails before any byte
// changes; the contents then go in one write request, and a longer file is cut.
// What remains is a crash of the whole system during that one write.
void OverwriteInPlace(const SaveTarget& target, std::span<const std::uint8_t> bytes) {
  FileDescriptor fd(RetryOnEintr([&] {
    return openat(target.directory.Get(), target.name.c_str(),
                  O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  if (!fd.Valid()) ThrowErrno(errno);
  struct stat info {};
  if (fstat(fd.Get(), &info) != 0) ThrowErrno(errno);
  // Something else put there since the target was found is left alone.
  if (!S_ISREG(info.st_mode) || info.st_ino != target.existing->st_ino || info.st_dev != target.existing->st_dev) {
    ThrowErrno(EACCES);
  }

  const auto size = static_cast<off_t>(bytes.size());
  if (RetryOnEintr([&] { return fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, size); }) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    ThrowErrno(errno);
  }
  // Written and cut where a kill of the saver cannot stop it half-way.
  ThrowIfFailed(RunUnsplittable([&] {
    int errnum = WriteFully(fd.Get(), std::as_bytes(bytes));
    if (errnum == 0 && info.st_size > size && RetryOnEintr([&] { return ftruncate(fd.Get(), size); }) != 0) {
      errnum = errno;
    }
    return errnum;
  }));
  ThrowIfFailed(Sync(fd.Get()));
  ThrowIfFailed(fd.Close());
}

// Whether the directory keeps the saver from replacing the entry: a sticky
// directory lets only the entry's or the directory's owner (or root) remove it.
bool StickyKeepsOut(const SaveTarget& target) {
  struct stat holder {};
  if (fstat(target.directory.Get(), &holder) != 0 || (holder.st_mode & S_ISVTX) == 0) return false;
  const uid_t saver = geteuid();
  return saver != 0 && saver != holder.st_uid && saver != target.existing->st_uid;
}

// A rename refused for reasons that writing the file in place gets round: the
// directory's permission or stickiness, or a file that is a mount point.
bool RenameRefused(int errnum) { return IsPermissionError(errnum) || errnum == EBUSY || errnum == EXDEV; }

// The system takes a name only up to its first NUL; saving under that shorter
// name would overwrite some other file. Windows refuses such a name with 123.
void RefuseNul(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw EInOutError(ErrorInvalidName, EINVAL);
}

// Puts `bytes` in place of the target: a new file appears under its name only if
// nothing has taken that name meanwhile; an existing one is replaced.
void WriteInPlaceOf(const SaveTarget& target, std::span<const std::uint8_t> bytes) {
  if (target.existing) {
    // Only a regular file is replaced; nothing else is opened for writing, so a
    // FIFO cannot block the save and a device node is never lost.
    if (S_ISDIR(target.existing->st_mode)) ThrowErrno(EISDIR);
    if (!S_ISREG(target.existing->st_mode)) ThrowErrno(EACCES);
    // Replacing a file needs the right to write it, as opening it for writing would.
    if (faccessat(target.directory.Get(), target.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      ThrowErrno(errno);
    }
    if (StickyKeepsOut(target)) return OverwriteInPlace(target, bytes);
  }

  int createErrno = 0;
  std::optional<NewContents> contents = NewContents::Create(target, createErrno);
  if (!contents) {
    if (target.existing && IsPermissionError(createErrno)) return OverwriteInPlace(target, bytes);
    ThrowErrno(createErrno);
  }
  ThrowIfFailed(WriteFully(contents->Fd(), std::as_bytes(bytes)));
  contents->TakeOwnerAndMode();
  ThrowIfFailed(Sync(contents->Fd()));

  if (const int errnum = contents->TakePlace()) {
    contents->Discard();
    if (target.existing && RenameRefused(errnum)) return OverwriteInPlace(target, bytes);
    ThrowErrno(errnum);
  }
  // The file holds the new contents under its name: the save has succeeded. Making
  // the rename durable is all that is left, and its failure changes nothing that
  // the user could act on.
  contents->Close();
  if (target.directoryReadable) Sync(target.directory.Get());
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  RefuseNul(path);
  WriteInPlaceOf(FindSaveTarget(path), bytes);
}

void CreateFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  RefuseNul(path);
  WriteInPlaceOf(FindNewFileTarget(path), bytes);
}

}  // namespace leveleditor
