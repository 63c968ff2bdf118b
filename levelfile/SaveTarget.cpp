#include "SaveTarget.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "IoError.h"
#include "SystemCalls.h"

namespace leveleditor {
namespace {

struct stat StatOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) ThrowErrno(errno);
  return info;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The components of a path, without empty ones ("a//b/" is "a", "b").
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// Refuses to follow the link `link` in the directory `directory` where the kernel's
// protected_symlinks would: a sticky directory that everyone may write, holding a
// link that belongs neither to the saver nor to the directory's owner. Such a link
// can be planted by anyone, to steer a save onto a file of the saver's.
void CheckMayFollow(int directory, const struct stat& link) {
  const struct stat holder = StatOf(directory);
  const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  if (shared && link.st_uid != geteuid() && link.st_uid != holder.st_uid) ThrowErrno(EACCES);
}

// Opens `name` in `directory` as a path. A symbolic link is checked, then followed
// by the kernel; `followed` tells whether there was one.
FileDescriptor OpenFollowing(int directory, const std::string& name, int extraFlags, bool& followed) {
  followed = false;
  FileDescriptor entry(RetryOnEintr([&] { return openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
  if (!entry.Valid()) return entry;
  const struct stat info = StatOf(entry.Get());
  if (!S_ISLNK(info.st_mode)) return entry;
  CheckMayFollow(directory, info);
  followed = true;
  return FileDescriptor(RetryOnEintr([&] { return openat(directory, name.c_str(), O_PATH | O_CLOEXEC | extraFlags); }));
}

// The directory part of the path, walked one component at a time so that every
// symbolic link in it meets CheckMayFollow.
FileDescriptor WalkDirectories(const std::string& path, const std::vector<std::string>& parts) {
  FileDescriptor directory(open(!path.empty() && path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory.Valid()) ThrowErrno(errno);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    bool followed = false;
    FileDescriptor next = OpenFollowing(directory.Get(), parts[i], O_DIRECTORY, followed);
    if (!next.Valid()) ThrowErrno(errno);
    directory = std::move(next);
  }
  return directory;
}

// The common case in one call: a directory part without symbolic links, which the
// kernel walks by itself. Returns an invalid descriptor when there is a link on
// the way (or the call is missing), so that the walk by components takes over.
// Opened for reading where the directory may be read, so that it can be flushed.
FileDescriptor OpenDirectoryWithoutLinks(const std::string& directoryPath, bool& readable) {
  for (const int access : {O_RDONLY, O_PATH}) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(access | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd =
        RetryOnEintr([&] { return syscall(SYS_openat2, AT_FDCWD, directoryPath.c_str(), &how, sizeof how); });
    if (fd >= 0) {
      readable = access == O_RDONLY;
      return FileDescriptor(static_cast<int>(fd));
    }
    if (errno == ELOOP || errno == ENOSYS || errno == EXDEV || errno == ENAMETOOLONG) return FileDescriptor();
    if (errno != EACCES || access == O_PATH) ThrowErrno(errno);
  }
  return FileDescriptor();
}

// Where the kernel found an open file: its directory and its name there, checked
// against a rename or removal in the meantime (then nothing is returned). Sets
// `unknown` where /proc cannot tell (it is not mounted, or the name is longer
// than PATH_MAX).
std::optional<SaveTarget> LocateOpenFile(int fd, const struct stat& info, bool& unknown) {
  std::string where(PATH_MAX, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(self.c_str(), where.data(), where.size());
  unknown = length < 0;
  if (unknown) return std::nullopt;
  where.resize(static_cast<std::size_t>(length));
  const auto slash = where.rfind('/');
  if (where.empty() || where.front() != '/' || slash == std::string::npos) return std::nullopt;

  SaveTarget target;
  target.name = where.substr(slash + 1);
  const std::string directoryPath = slash == 0 ? "/" : where.substr(0, slash);
  target.directory.Reset(RetryOnEintr([&] { return open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!target.directory.Valid()) return std::nullopt;
  struct stat check {};
  if (fstatat(target.directory.Get(), target.name.c_str(), &check, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(check, info)) {
    return std::nullopt;
  }
  target.existing = info;
  return target;
}

// The directory that holds the entry `path` names, and the entry's name in it.
SaveTarget OpenDirectoryOf(const std::string& path) {
  if (path.empty()) ThrowErrno(ENOENT);
  const std::vector<std::string> parts = Components(path);
  const std::string last = parts.empty() ? std::string() : parts.back();
  SaveTarget target;

  const auto slash = path.rfind('/');
  target.directory = OpenDirectoryWithoutLinks(
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)), target.directoryReadable);
  if (!target.directory.Valid()) target.directory = WalkDirectories(path, parts);
  // A name that ends in a slash, ".", ".." or nothing names a directory.
  if (last.empty() || last == "." || last == ".." || path.back() == '/') ThrowErrno(EISDIR);
  target.name = last;
  return target;
}

// The path that the symbolic link `name` in the directory of `path` leads to,
// from its text: how a link is followed where /proc cannot say where the kernel
// went. A relative text is joined to the directory part of `path`.
std::string PathThroughLink(const std::string& path, int directory, const std::string& name) {
  std::string text(PATH_MAX, '\0');
  const ssize_t length = readlinkat(directory, name.c_str(), text.data(), text.size());
  if (length < 0) ThrowErrno(errno);
  text.resize(static_cast<std::size_t>(length));
  if (text.front() == '/') return text;
  const auto slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1)) + "/" + text;
}

constexpr int MaxLinks = 40;  // as the kernel follows at most 40 links in a lookup

std::optional<SaveTarget> TryFind(const std::string& path, int linksFollowed = 0) {
  if (linksFollowed > MaxLinks) ThrowErrno(ELOOP);
  SaveTarget target = OpenDirectoryOf(path);
  const std::string& last = target.name;

  bool followed = false;
  FileDescriptor found = OpenFollowing(target.directory.Get(), last, 0, followed);
  if (!found.Valid()) {
    if (errno != ENOENT) ThrowErrno(errno);
    if (!followed) return target;  // a new file
    // A link to a file that does not exist yet: the kernel creates the file, as
    // for any open for writing; it is then replaced like an existing one. Never
    // blocks: O_NONBLOCK keeps a FIFO put there meanwhile from waiting.
    found.Reset(RetryOnEintr([&] {
      return openat(target.directory.Get(), last.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    }));
    if (!found.Valid()) ThrowErrno(errno);
  }
  const struct stat info = StatOf(found.Get());
  // Anything but a regular file is refused for what it is (a pipe behind
  // /dev/stdout, a directory) without being looked for by name; a file without
  // a name (a descriptor of a deleted file) has no name to save under.
  if (!followed || !S_ISREG(info.st_mode)) {
    target.existing = info;
    return target;
  }
  if (info.st_nlink == 0) ThrowErrno(ENOENT);
  bool unknown = false;
  std::optional<SaveTarget> located = LocateOpenFile(found.Get(), info, unknown);
  if (!unknown) return located;
  return TryFind(PathThroughLink(path, target.directory.Get(), last), linksFollowed + 1);
}

// Opens the directory for reading where it was found only as a path, so that it
// can be flushed; where it may not be read it stays as it is.
SaveTarget WithReadableDirectory(SaveTarget target) {
  if (target.directoryReadable) return target;
  FileDescriptor readable(
      RetryOnEintr([&] { return openat(target.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (readable.Valid()) {
    target.directory = std::move(readable);
    target.directoryReadable = true;
  }
  return target;
}

}  // namespace

SaveTarget FindSaveTarget(const std::string& path) {
  // A file moved between the kernel's lookup and ours is looked up again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (std::optional<SaveTarget> target = TryFind(path)) return WithReadableDirectory(std::move(*target));
  }
  ThrowErrno(EAGAIN);
}

SaveTarget FindNewFileTarget(const std::string& path) {
  SaveTarget target = OpenDirectoryOf(path);
  struct stat info {};
  if (fstatat(target.directory.Get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) ThrowErrno(EEXIST);
  if (errno != ENOENT) ThrowErrno(errno);
  return WithReadableDirectory(std::move(target));
}

}  // namespace leveleditor
