#include "SaveTarget.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <string_view>

#include "SystemCalls.h"

namespace leveleditor {
namespace {

int StatOf(int fd, struct stat& info) { return fstat(fd, &info) == 0 ? 0 : errno; }

// The components of a path, without empty ones ("a//b/" is "a", "b").
std::deque<std::string> Components(std::string_view path) {
  std::deque<std::string> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// Refuses, with EACCES, to follow the link `link` in the directory `directory`
// where the kernel's protected_symlinks would: a sticky directory that everyone may
// write, holding a link that belongs neither to the saver nor to the directory's
// owner. Such a link can be planted by anyone, to steer a save onto a file of the
// saver's. Returns 0 where the link may be followed.
int CheckMayFollow(int directory, const struct stat& link) {
  struct stat holder {};
  if (const int errnum = StatOf(directory, holder)) return errnum;
  const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  return shared && link.st_uid != geteuid() && link.st_uid != holder.st_uid ? EACCES : 0;
}

// The text of the symbolic link `name` in `directory`.
int LinkText(int directory, const std::string& name, std::string& text) {
  text.assign(PATH_MAX, '\0');
  const ssize_t length = readlinkat(directory, name.c_str(), text.data(), text.size());
  if (length < 0) return errno;
  text.resize(static_cast<std::size_t>(length));
  return 0;
}

// Whether the directory is on procfs, where a symbolic link may be a magic one:
// /proc/PID/root, /proc/PID/cwd and /proc/PID/fd/N lead the kernel straight to
// a directory or file, and their text is only a description of it ("a.lvl
// (deleted)", a path valid in another mount namespace) that may lead elsewhere
// or nowhere. Such links are followed by the kernel, never by their text.
bool OnProc(int directory) {
  struct statfs info {};
  return fstatfs(directory, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

int OpenRoot(bool absolute, FileDescriptor& directory) {
  directory = FileDescriptor(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return directory.Valid() ? 0 : errno;
}

constexpr int MaxLinks = 40;  // as the kernel follows at most 40 links in a lookup

// The directory part of `parts` (all but the last), walked one component at a
// time from `directory`, which ends as the directory reached. Every symbolic link
// met is checked (CheckMayFollow) and followed here, from its text, so that a link
// that a link leads to is checked too; the kernel never follows one. Leaves the
// last component in `parts`.
int WalkDirectories(FileDescriptor& directory, std::deque<std::string>& parts, int& links) {
  while (parts.size() > 1) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    FileDescriptor entry(
        RetryOnEintr([&] { return openat(directory.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!entry.Valid()) return errno;
    struct stat info {};
    if (const int errnum = StatOf(entry.Get(), info)) return errnum;
    if (S_ISLNK(info.st_mode)) {
      if (const int errnum = CheckMayFollow(directory.Get(), info)) return errnum;
      if (++links > MaxLinks) return ELOOP;
      if (OnProc(directory.Get())) {
        // The kernel follows it, to the very directory it leads to (also one of
        // another mount namespace); the walk goes on from there.
        FileDescriptor reached(
            RetryOnEintr([&] { return openat(directory.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
        if (!reached.Valid()) return errno;
        directory = std::move(reached);
        continue;
      }
      std::string text;
      if (const int errnum = LinkText(directory.Get(), part, text)) return errnum;
      if (text.empty()) return ENOENT;
      std::deque<std::string> through = Components(text);
      parts.insert(parts.begin(), through.begin(), through.end());
      if (text.front() == '/') {
        if (const int errnum = OpenRoot(true, directory)) return errnum;
      }
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    directory = std::move(entry);
  }
  return 0;
}

// The common case in one call: a directory part without symbolic links, which the
// kernel walks by itself, opened into `directory`. Leaves `directory` invalid, and
// returns 0, when there is a link on the way (or the call is missing), so that the
// walk by components takes over. Opened for reading where the directory may be
// read, so that it can be flushed.
int OpenDirectoryWithoutLinks(const std::string& directoryPath, FileDescriptor& directory, bool& readable) {
  for (const int access : {O_RDONLY, O_PATH}) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(access | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd =
        RetryOnEintr([&] { return syscall(SYS_openat2, AT_FDCWD, directoryPath.c_str(), &how, sizeof how); });
    if (fd >= 0) {
      readable = access == O_RDONLY;
      directory = FileDescriptor(static_cast<int>(fd));
      return 0;
    }
    if (errno == ELOOP || errno == ENOSYS || errno == EXDEV || errno == ENAMETOOLONG) return 0;
    if (errno != EACCES || access == O_PATH) return errno;
  }
  return 0;
}

// The directory that holds the entry `path` names, and the entry's name in it.
int OpenDirectoryOf(const std::string& path, int& links, SaveTarget& target) {
  if (path.empty()) return ENOENT;
  std::deque<std::string> parts = Components(path);
  const std::string last = parts.empty() ? std::string() : parts.back();
  const auto slash = path.rfind('/');
  const int opened =
      OpenDirectoryWithoutLinks(slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)),
                                target.directory, target.directoryReadable);
  if (opened != 0) return opened;
  if (!target.directory.Valid()) {
    if (const int errnum = OpenRoot(path.front() == '/', target.directory)) return errnum;
    if (const int errnum = WalkDirectories(target.directory, parts, links)) return errnum;
  }
  // A name that ends in a slash, ".", ".." or nothing names a directory.
  if (last.empty() || last == "." || last == ".." || path.back() == '/') return EISDIR;
  target.name = last;
  return 0;
}

// The path that the symbolic link `name` in the directory of `path` leads to,
// from its text, joined to the directory part of `path` where it is relative.
int PathThroughLink(const std::string& path, int directory, const std::string& name, std::string& through) {
  std::string text;
  if (const int errnum = LinkText(directory, name, text)) return errnum;
  if (text.empty()) return ENOENT;
  if (text.front() == '/') {
    through = text;
    return 0;
  }
  const auto slash = path.rfind('/');
  through = (slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1)) + "/" + text;
  return 0;
}

int Find(const std::string& path, int links, SaveTarget& target) {
  if (const int errnum = OpenDirectoryOf(path, links, target)) return errnum;
  const int directory = target.directory.Get();
  const std::string& last = target.name;

  FileDescriptor entry(RetryOnEintr([&] { return openat(directory, last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
  if (!entry.Valid()) return errno == ENOENT ? 0 : errno;  // no entry: a new file
  struct stat info {};
  if (const int errnum = StatOf(entry.Get(), info)) return errnum;
  if (!S_ISLNK(info.st_mode)) {
    target.existing = info;
    return 0;
  }
  if (const int errnum = CheckMayFollow(directory, info)) return errnum;
  // What the kernel finds behind the link, only looked at: anything but a regular
  // file (a pipe behind /dev/stdout, a directory) is refused for what it is, and a
  // file without a name (a descriptor of a deleted file) has no name to save under.
  const bool onProc = OnProc(directory);
  FileDescriptor behind(RetryOnEintr([&] { return openat(directory, last.c_str(), O_PATH | O_CLOEXEC); }));
  struct stat found {};
  if (behind.Valid()) {
    if (const int errnum = StatOf(behind.Get(), found)) return errnum;
    if (!S_ISREG(found.st_mode)) {
      target.existing = found;
      return 0;
    }
    if (found.st_nlink == 0) return ENOENT;
  } else if (errno != ENOENT || onProc) {
    return errno;
  }
  // Followed here, from the link's text, so that every further link is checked as
  // this one was. A link that names no file yet leads to a new file where it points.
  if (++links > MaxLinks) return ELOOP;
  std::string throughPath;
  if (const int errnum = PathThroughLink(path, directory, last, throughPath)) return errnum;
  SaveTarget through;
  if (const int errnum = Find(throughPath, links, through)) return errnum;
  // A link of /proc is kept only where its text leads to the very file the kernel
  // reached: a save needs the file's name and directory, which only the text can
  // give, and a text that leads nowhere (the file's name was removed: "a.lvl
  // (deleted)") or to another file (a path of another mount namespace) would put
  // the contents somewhere the user never meant. Such a save is refused: ENOENT
  // where the text names nothing, EXDEV where it names another file.
  if (onProc) {
    if (!through.existing) return ENOENT;
    if (through.existing->st_dev != found.st_dev || through.existing->st_ino != found.st_ino) return EXDEV;
  }
  target = std::move(through);
  return 0;
}

// Opens the directory for reading where it was found only as a path, so that it
// can be flushed; where it may not be read it stays as it is.
void OpenDirectoryForReading(SaveTarget& target) {
  if (target.directoryReadable) return;
  FileDescriptor readable(
      RetryOnEintr([&] { return openat(target.directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (readable.Valid()) {
    target.directory = std::move(readable);
    target.directoryReadable = true;
  }
}

}  // namespace

int FindSaveTarget(const std::string& path, SaveTarget& target) {
  if (const int errnum = Find(path, 0, target)) return errnum;
  OpenDirectoryForReading(target);
  return 0;
}

int FindNewFileTarget(const std::string& path, SaveTarget& target) {
  int links = 0;
  if (const int errnum = OpenDirectoryOf(path, links, target)) return errnum;
  struct stat info {};
  if (fstatat(target.directory.Get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  OpenDirectoryForReading(target);
  return 0;
}

}  // namespace leveleditor
