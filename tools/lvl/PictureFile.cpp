#include "PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "FileDescriptor.h"
#include "IoError.h"
#include "SaveLevel.h"
#include "SystemCalls.h"

namespace leveleditor::lvl {
namespace {

// Opens `path` for writing if it is, at the moment of opening, the very regular file
// that lstat saw. Nothing when the name turned into something else meanwhile (gone,
// a link, another file); throws when the file may not be opened.
std::optional<FileDescriptor> OpenSameRegularFile(const std::string& path, const struct stat& seen) {
  // O_NOFOLLOW: a link planted after the lstat is not followed; O_NONBLOCK: a FIFO
  // planted there cannot block the open.
  FileDescriptor fd(
      RetryOnEintr([&] { return ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!fd.Valid()) {
    if (errno == ENOENT || errno == ELOOP || errno == ENXIO) return std::nullopt;
    throw EInOutError::FromErrno(errno);
  }
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0) throw EInOutError::FromErrno(errno);
  if (!S_ISREG(opened.st_mode) || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) return std::nullopt;
  return fd;
}

void WriteInPlace(FileDescriptor fd, std::span<const std::uint8_t> bytes) {
  if (RetryOnEintr([&] { return ::ftruncate(fd.Get(), 0); }) != 0) throw EInOutError::FromErrno(errno);
  int errnum = WriteFully(fd.Get(), std::as_bytes(bytes));
  if (errnum == 0) errnum = fd.Close();
  if (errnum != 0) {
    // A reader would take a partial picture for a damaged one; an empty file is
    // plainly no picture.
    if (fd.Valid()) (void)!::ftruncate(fd.Get(), 0);
    throw EInOutError::FromErrno(errnum);
  }
}

}  // namespace

void WritePictureFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  struct stat seen {};
  // A name holding a NUL goes to the writer, which refuses it.
  if (path.find('\0') == std::string::npos && ::lstat(path.c_str(), &seen) == 0 && S_ISREG(seen.st_mode)) {
    if (std::optional<FileDescriptor> fd = OpenSameRegularFile(path, seen)) {
      WriteInPlace(std::move(*fd), bytes);
      return;
    }
  }
  SaveFileContents(path, bytes);
}

}  // namespace leveleditor::lvl
