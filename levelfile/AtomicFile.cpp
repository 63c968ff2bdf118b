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

namespace leveleditor {
namespace {

[[noreturn]] void ThrowErrno(int errnum) { throw EInOutError(IoErrorFromErrno(errnum)); }

struct ResolvedTarget {
  std::string path;
  std::optional<struct stat> existing;  // what is there now, if anything
};

// Follows symbolic links to the file that a save must replace. It need not exist
// yet; a link that dangles names the file to create.
ResolvedTarget ResolveLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return {path, std::nullopt};  // a missing directory fails on create
      ThrowErrno(errno);
    }
    if (!S_ISLNK(info.st_mode)) return {path, info};

    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) ThrowErrno(errno);
    link.resize(static_cast<std::size_t>(length));
    if (!link.empty() && link.front() == '/') {
      path = link;
    } else {
      const auto slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
  }
  ThrowErrno(ELOOP);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes all bytes at the file's current position, resuming after interruptions
// and partial writes. Returns 0 or the Windows-numbered error.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return IoErrorFromErrno(errno);
    }
    if (written == 0) return ErrorDiskFull;  // the device took nothing more
    done += static_cast<std::size_t>(written);
  }
  return 0;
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
  static std::optional<TemporaryFile> Create(const std::string& directory, int& errnum) {
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = directory + "/.leveleditor-" + std::to_string(random() % 1000000000) + ".tmp";
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return TemporaryFile(std::move(path), fd);
      if (errno == EINTR || errno == EEXIST) continue;
      errnum = errno;
      return std::nullopt;
    }
    errnum = EEXIST;
    return std::nullopt;
  }

  TemporaryFile(TemporaryFile&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), placed_(other.placed_) {
    other.placed_ = true;
  }
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!placed_) unlink(path_.c_str());
  }

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

  int Finish() { return SyncAndClose(std::exchange(fd_, -1)); }
  void MarkPlaced() { placed_ = true; }

 private:
  TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_;
  bool placed_ = false;
};

// Overwrites an existing file where it stands: used only where the directory
// refuses a new file. The contents are overwritten from the start, then the file
// is cut to their length, so its size never drops below the new contents'.
void OverwriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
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

// Makes the rename durable. A file system that cannot sync a directory, or a
// directory we may not open for reading, is left as it is: the file is in place.
void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int error = 0;
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno == EIO) error = IoErrorFromErrno(errno);
    break;
  }
  close(fd);
  if (error != 0) throw EInOutError(error);
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  const auto [target, current] = ResolveLinks(path);
  const std::string directory = DirectoryOf(target);
  const bool exists = current.has_value();
  if (exists && S_ISDIR(current->st_mode)) ThrowErrno(EISDIR);

  int createErrno = 0;
  std::optional<TemporaryFile> temporary = TemporaryFile::Create(directory, createErrno);
  if (!temporary) {
    if (exists && IsPermissionError(createErrno)) return OverwriteInPlace(target, bytes);
    ThrowErrno(createErrno);
  }

  if (exists) {
    // The new file takes the old one's place, so it takes its permissions, owner
    // and group (for our own file a change to what it already has). Where we may
    // not give it the owner, replacing the file would hand it to us: overwrite it
    // where it stands instead.
    if (fchmod(temporary->Fd(), current->st_mode & 07777) != 0) ThrowErrno(errno);
    if (fchown(temporary->Fd(), current->st_uid, current->st_gid) != 0) {
      temporary.reset();
      return OverwriteInPlace(target, bytes);
    }
  }

  if (const int error = WriteAll(temporary->Fd(), bytes)) throw EInOutError(error);
  if (const int error = temporary->Finish()) throw EInOutError(error);

  if (rename(temporary->Path().c_str(), target.c_str()) != 0) {
    const int renameErrno = errno;
    temporary.reset();
    if (exists && IsPermissionError(renameErrno)) return OverwriteInPlace(target, bytes);
    ThrowErrno(renameErrno);
  }
  temporary->MarkPlaced();
  SyncDirectory(directory);
}

}  // namespace leveleditor
