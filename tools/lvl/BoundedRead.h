#pragma once
// Reading a named input, a file or "-" for standard input, but never more than a
// fixed number of bytes, so that an endless input (a pipe, /dev/zero) costs no
// more than a short one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace leveleditor::lvl {

// The name that stands for standard input or output on the command line.
inline constexpr std::string_view StandardStreamName = "-";

// How an input is named in messages: "(standard input)" for "-", else the name.
std::string InputDisplayName(std::string_view name);
// How an output is named in messages: "(standard output)" for "-", else the name.
std::string OutputDisplayName(std::string_view name);

struct BoundedInput {
  // The first bytes of the input, at most the limit that was asked for.
  std::vector<std::uint8_t> bytes;
  // Why the input could not be read ("cannot open: No such file or directory"),
  // empty when it was read.
  std::string error;

  bool Ok() const { return error.empty(); }
};

// Reads the input called `name` until its end or until `limit` bytes have arrived,
// whichever comes first. A caller that must tell "exactly n bytes" from "more than
// n" asks for n + 1.
BoundedInput ReadAtMost(std::string_view name, std::size_t limit);

// The same from an open file descriptor, which stays open.
BoundedInput ReadAtMostFromDescriptor(int fd, std::size_t limit);

}  // namespace leveleditor::lvl
