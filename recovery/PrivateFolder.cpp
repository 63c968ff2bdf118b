#include "PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "FileSizeLimit.h"
#include "IoError.h"
#include "LevelReader.h"
#include "SystemCalls.h"

namespace leveleditor {
namespace {

// Makes the folders of `path` that are missing, each private to its owner.
int MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
  }
}

// Whether an open file or folder is this user's and nobody else may write it.
FolderFault CheckOwnership(const struct stat& info) {
  if (info.st_uid != ::geteuid()) return {FolderFault::Kind::NotOwned};
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return {FolderFault::Kind::OthersMayWrite};
  return {};
}

// Opens `name` in `folder` without following a link, and keeps it only where it is
// a regular file of this user's.
FileDescriptor OpenOwn(int folder, const std::string& name, int flags) {
  FileDescriptor file(RetryOnEintr(
      [&] { return ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600); }));
  if (!file.Valid()) return {};
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return {};
  return file;
}

std::string TemporaryName(const std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return "." + name + "." + std::to_string(random() % 1'000'000'000'000ULL) + ".tmp";
}

}  // namespace

std::string FolderFault::English() const {
  switch (kind) {
    case Kind::None: return "no fault";
    case Kind::NotOwned: return "owned by another user";
    case Kind::OthersMayWrite: return "others may write it";
    case Kind::System: break;
  }
  std::array<char, 256> buffer{};
  return ::strerror_r(errnum, buffer.data(), buffer.size());
}

std::string FolderFault::German() const {
  switch (kind) {
    case Kind::None: return "kein Fehler";
    case Kind::NotOwned: return "gehört einem anderen Benutzer";
    case Kind::OthersMayWrite: return "andere dürfen hineinschreiben";
    case Kind::System: break;
  }
  return IoErrorText(IoErrorFromErrno(errnum));
}

FolderFault OpenPrivateFolder(const std::string& path, bool create, FileDescriptor& folder) {
  if (path.empty() || path.front() != '/') return FolderFault::FromErrno(ENOENT);
  if (create) {
    if (const int made = MakeDirectories(path); made != 0) return FolderFault::FromErrno(made);
  }
  // O_NONBLOCK: a FIFO in the folder's place is not waited on; O_DIRECTORY refuses it.
  FileDescriptor opened(
      RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
  if (!opened.Valid()) return FolderFault::FromErrno(errno);
  struct stat info {};
  if (::fstat(opened.Get(), &info) != 0) return FolderFault::FromErrno(errno);
  if (const FolderFault fault = CheckOwnership(info); !fault.Ok()) return fault;
  folder = std::move(opened);
  return {};
}

FolderFault WritePrivateFile(int folder, const std::string& name, std::span<const std::uint8_t> bytes) {
  // A file-size limit too small for it fails the keep, reported as EFBIG, rather
  // than ending the editor with SIGXFSZ, which a keep on any thread could draw.
  if (!FileSizeLimitAllows(bytes.size())) return FolderFault::FromErrno(EFBIG);
  const std::string temporary = TemporaryName(name);
  FileDescriptor file(RetryOnEintr(
      [&] { return ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); }));
  if (!file.Valid()) return FolderFault::FromErrno(errno);
  int failed = 0;
  {
    const FileSizeSignalBlocked sigxfszBlocked;
    failed = WriteFully(file.Get(), std::as_bytes(bytes));
  }
  if (failed == 0 && ::fsync(file.Get()) != 0) failed = errno;
  if (const int closed = file.Close(); failed == 0) failed = closed;
  if (failed == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) failed = errno;
  if (failed != 0) {
    (void)::unlinkat(folder, temporary.c_str(), 0);
    return FolderFault::FromErrno(failed);
  }
  if (::fsync(folder) != 0 && errno != EINVAL) return FolderFault::FromErrno(errno);
  return {};
}

std::optional<std::vector<std::uint8_t>> ReadOwnFile(int folder, const std::string& name, std::size_t limit) {
  const FileDescriptor file = OpenOwn(folder, name, O_RDONLY);
  if (!file.Valid()) return std::nullopt;
  BoundedInput input = ReadAtMostFromDescriptor(file.Get(), limit);
  if (!input.Ok()) return std::nullopt;
  return std::move(input.bytes);
}

FileDescriptor OpenOwnLockFile(int folder, const std::string& name) { return OpenOwn(folder, name, O_RDWR | O_CREAT); }

}  // namespace leveleditor
