/*
 * Reads an input into memory up to a limit, recording whether opening or reading failed so that
 * callers can word the message.
 */
#include "BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "SystemCalls.h"

namespace leveleditor::lvl {

BoundedInput ReadAtMostFromDescriptor(int fd, std::size_t limit) {
  BoundedInput input;
  struct stat info {};
  // Failure of fstat is no error here; the size just stays unset.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) input.fileSize = static_cast<std::uint64_t>(info.st_size);

  input.bytes.resize(limit);
  std::size_t filled = 0;
  // A pipe may hand over fewer bytes than asked for, so reading goes on until the limit or the
  // end.
  while (filled < limit) {
    const ssize_t got = RetryOnEintr([&] { return ::read(fd, input.bytes.data() + filled, limit - filled); });
    if (got < 0) {
      // Saved at once, since the close in ReadAtMost may change errno.
      input.errnum = errno;
      input.bytes.clear();
      return input;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  input.bytes.resize(filled);
  return input;
}

BoundedInput ReadAtMost(std::string_view name, std::size_t limit) {
  if (name == StandardStreamName) return ReadAtMostFromDescriptor(STDIN_FILENO, limit);

  // open needs a terminated string, which a string_view does not promise.
  const std::string path(name);
  const int fd = RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    BoundedInput input;
    input.errnum = errno;
    input.openFailed = true;
    return input;
  }
  // A directory opens fine on Linux; its first read fails with EISDIR, which gives
  // "cannot read 'dir': Is a directory".
  BoundedInput input = ReadAtMostFromDescriptor(fd, limit);
  ::close(fd);
  return input;
}

}  // namespace leveleditor::lvl
