#pragma once
// Small wrappers over POSIX calls, shared by the file writer, the level reader, the
// kept levels and the command-line tools, so that interruptions and partial writes
// are handled in one place.

#include <cerrno>
#include <cstddef>
#include <span>
#include <string_view>

namespace leveleditor {

// Calls `call` again for as long as it fails with EINTR; returns its last result.
// For calls that return -1 (or a negative value) and set errno on failure.
template <typename Call>
auto RetryOnEintr(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Writes every byte at the descriptor's position, resuming after interruptions and
// partial writes. Returns 0, or the errno of the failure; a write that takes no
// byte at all counts as ENOSPC, so a device that stops taking data cannot hang us.
int WriteFully(int fd, std::span<const std::byte> bytes);

inline int WriteFully(int fd, std::string_view text) {
  return WriteFully(fd, std::as_bytes(std::span(text.data(), text.size())));
}

}  // namespace leveleditor
