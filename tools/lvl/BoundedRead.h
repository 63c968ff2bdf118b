#pragma once
// Reading a named input, a file or "-" for standard input, but never more than a
// fixed number of bytes, so that an endless input (a pipe, /dev/zero) costs no
// more than a short one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace leveleditor::lvl {

// The name that stands for standard input or output on the command line.
inline constexpr std::string_view StandardStreamName = "-";

// "cannot open" or "cannot read": the step of reading an input that failed.
constexpr std::string_view ReadStepName(bool openFailed) { return openFailed ? "cannot open" : "cannot read"; }

struct BoundedInput {
  // The first bytes of the input, at most the limit that was asked for.
  std::vector<std::uint8_t> bytes;
  // The length of the whole input when it is a regular file, which may exceed
  // the bytes read; nothing for a pipe, a terminal or a device.
  std::optional<std::uint64_t> fileSize;
  // The errno of a failed open or read; 0 when the input was read.
  int errnum = 0;
  // Whether the failure was in opening the input (else in reading it).
  bool openFailed = false;

  bool Ok() const { return errnum == 0; }
  // "cannot open" or "cannot read", for a failed input.
  std::string_view FailedStep() const { return ReadStepName(openFailed); }
};

// Reads the input called `name` until its end or until `limit` bytes have arrived,
// whichever comes first. A caller that must tell "exactly n bytes" from "more than
// n" asks for n + 1.
BoundedInput ReadAtMost(std::string_view name, std::size_t limit);

// The same from an open file descriptor, which stays open.
BoundedInput ReadAtMostFromDescriptor(int fd, std::size_t limit);

}  // namespace leveleditor::lvl
