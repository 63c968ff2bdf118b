#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "IoError.h"
#include "SystemCalls.h"

namespace leveleditor {
namespace {

[[noreturn]] void ThrowErrno(int errnum) { throw EInOutError::FromErrno(errnum); }

// The directory that holds the file, open for the calls that name files in it:
// each of them then looks up one name instead of walking the whole path again.
class Directory {
 public:
  explicit Directory(const std::string& path) {
    do {
      fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) return;
    // A directory that may be searched and written but not read: usable by name,
    // though it cannot be flushed.
    if (errno == EACCES) fd_ = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) ThrowErrno(errno);
    canSync_ = false;
  }
  Directory(Directory&& other) noexcept : fd_(std::exchange(other.fd_, -1)), canSync_(other.canSync_) {}
  Directory& operator=(Directory&&) = delete;
  ~Directory() {
    if (fd_ >= 0) close(fd_);
  }

  int Fd() const { return fd_; }

  // Makes a rename in it durable. A file system that cannot sync a directory is
  // left as it is: the file is in place.
  void Sync() const {
    if (!canSync_) return;
    while (fsync(fd_) != 0) {
      if (errno == EINTR) continue;
      if (errno == EIO) ThrowErrno(errno);
      return;
    }
  }

 private:
  int fd_ = -1;
  bool canSync_ = true;
};

struct SplitPath {
  std::string directory;
  std::string name;
};

SplitPath Split(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file a save replaces, with its directory open: symbolic links are followed
// to the file they name, which need not exist yet (a link that dangles names the
// file to create).
struct Target {
  std::optional<Directory> directory;
  std::string name;
  std::optional<struct stat> existing;  // what is there now, if anything
};

Target ResolveTarget(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    SplitPath split = Split(path);
    Target target;
    target.directory.emplace(split.directory);
    target.name = std::move(split.name);
    struct stat info {};
    if (fstatat(target.directory->Fd(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) ThrowErrno(errno);
      return target;
    }
    if (!S_ISLNK(info.st_mode)) {
      target.existing = info;
      return target;
    }

    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlinkat(target.directory->Fd(), target.name.c_str(), link.data(), link.size());
    if (length < 0) ThrowErrno(errno);
    link.resize(static_cast<std::size_t>(length));
    path = (!link.empty() && link.front() == '/') ? link : split.directory + "/" + link;
  }
  ThrowErrno(ELOOP);
}

// Writes all bytes at the file's current position. Returns 0 or the Windows-numbered error.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  const int errnum = WriteFully(fd, std::as_bytes(bytes));
  if (errnum == 0) return 0;
  return errnum == ENOSPC ? ErrorDiskFull : IoErrorFromErrno(errnum);
}

int SyncAndClose(int fd) {
  int error = 0;
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    error = IoErrorFromErrno(errno);
    break;
  }
  // Linux releases the descriptor even when close reports EINTR: never retry it.
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = IoErrorFromErrno(errno);
  return error;
}

bool IsPermissionError(int errnum) { return errnum == EACCES || errnum == EPERM; }

// A freshly created temporary file in the target's directory. Unless it has been
// renamed into place, it is closed and removed when this goes out of scope.
class TemporaryFile {
 public:
  // Creates the file, or returns nothing and leaves the errno in `errnum`.
  static std::optional<TemporaryFile> Create(const Directory& directory, int& errnum) {
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = ".leveleditor-" + std::to_string(random() % 1000000000) + ".tmp";
      const int fd = openat(directory.Fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return TemporaryFile(directory, std::move(name), fd);
      if (errno == EINTR || errno == EEXIST) continue;
      errnum = errno;
      return std::nullopt;
    }
    errnum = EEXIST;
    return std::nullopt;
  }

  TemporaryFile(TemporaryFile&& other) noexcept
      : directory_(other.directory_),
        name_(std::move(other.name_)),
        fd_(std::exchange(other.fd_, -1)),
        placed_(std::exchange(other.placed_, true)) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!placed_) unlinkat(directory_.Fd(), name_.c_str(), 0);
  }

  int Fd() const { return fd_; }
  const std::string& Name() const { return name_; }

  int Finish() { return SyncAndClose(std::exchange(fd_, -1)); }
  void MarkPlaced() { placed_ = true; }

 private:
  TemporaryFile(const Directory& directory, std::string name, int fd)
      : directory_(directory), name_(std::move(name)), fd_(fd) {}
  const Directory& directory_;
  std::string name_;
  int fd_;
  bool placed_ = false;
};

// Overwrites an existing file where it stands: used only where the directory
// refuses a new file. The contents are overwritten from the start, then the file
// is cut to their length, so its size never drops below the new contents'.
void OverwriteInPlace(const Target& target, std::span<const std::uint8_t> bytes) {
  int fd;
  do {
    fd = openat(target.directory->Fd(), target.name.c_str(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowErrno(errno);

  int error = WriteAll(fd, bytes);
  if (error == 0) {
    while (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
      if (errno == EINTR) continue;
      error = IoErrorFromErrno(errno);
      break;
    }
  }
  if (error != 0) {
    close(fd);
    throw EInOutError(error);
  }
  if (const int closeError = SyncAndClose(fd)) throw EInOutError(closeError);
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  const Target target = ResolveTarget(path);
  const Directory& directory = *target.directory;
  const std::optional<struct stat>& current = target.existing;
  if (current && S_ISDIR(current->st_mode)) ThrowErrno(EISDIR);

  int createErrno = 0;
  std::optional<TemporaryFile> temporary = TemporaryFile::Create(directory, createErrno);
  if (!temporary) {
    if (current && IsPermissionError(createErrno)) return OverwriteInPlace(target, bytes);
    ThrowErrno(createErrno);
  }

  if (current) {
    // The new file takes the old one's place, so it takes its permissions, owner
    // and group (for our own file a change to what it already has). Where we may
    // not give it the owner, replacing the file would hand it to us: overwrite it
    // where it stands instead.
    if (fchown(temporary->Fd(), current->st_uid, current->st_gid) != 0) {
      temporary.reset();
      return OverwriteInPlace(target, bytes);
    }
    // After the owner: a change of owner may clear the set-user-ID and set-group-ID bits.
    if (fchmod(temporary->Fd(), current->st_mode & 07777) != 0) ThrowErrno(errno);
  }

  if (const int error = WriteAll(temporary->Fd(), bytes)) throw EInOutError(error);
  if (const int error = temporary->Finish()) throw EInOutError(error);

  if (renameat(directory.Fd(), temporary->Name().c_str(), directory.Fd(), target.name.c_str()) != 0) {
    const int renameErrno = errno;
    temporary.reset();
    if (current && IsPermissionError(renameErrno)) return OverwriteInPlace(target, bytes);
    ThrowErrno(renameErrno);
  }
  temporary->MarkPlaced();
  directory.Sync();
}

}  // namespace leveleditor
