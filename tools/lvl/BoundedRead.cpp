#include "BoundedRead.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace leveleditor::lvl {

std::string InputDisplayName(std::string_view name) {
  return name == StandardStreamName ? std::string("(standard input)") : std::string(name);
}

std::string OutputDisplayName(std::string_view name) {
  return name == StandardStreamName ? std::string("(standard output)") : std::string(name);
}

BoundedInput ReadAtMostFromDescriptor(int fd, std::size_t limit) {
  BoundedInput input;
  input.bytes.resize(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    const ssize_t got = ::read(fd, input.bytes.data() + filled, limit - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      input.error = std::string("cannot read: ") + std::strerror(errno);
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

  const std::string path(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    BoundedInput input;
    input.error = std::string("cannot open: ") + std::strerror(errno);
    return input;
  }
  // A directory opens fine on Linux; its first read fails with EISDIR, which gives
  // "cannot read: Is a directory".
  BoundedInput input = ReadAtMostFromDescriptor(fd, limit);
  ::close(fd);
  return input;
}

}  // namespace leveleditor::lvl
