#pragma once
// A write's outcome as a string that names what went wrong, "" when it is the one
// expected, so that it can also travel out of a child process (RunInChild).

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "WriteFile.h"

namespace leveleditor::testing {

// A result in words: "success", or "errno 13 (Permission denied)", followed by
// ", not a regular file" where the writer says so.
inline std::string Describe(const WriteResult& result) {
  std::string text = result.errnum == 0
                         ? std::string("success")
                         : "errno " + std::to_string(result.errnum) + " (" + std::strerror(result.errnum) + ")";
  if (result.notRegularFile) text += ", not a regular file";
  return text;
}

// "" when writing `bytes` to `path` in `mode` fails as `expected` says: with its
// errno, and saying that the name leads to no regular file exactly where it does.
inline std::string WriteFailsWith(const std::string& path, std::span<const std::uint8_t> bytes, WriteResult expected,
                                  WriteMode mode = WriteMode::Replace) {
  const WriteResult result = WriteFile(path, bytes, mode);
  if (result.errnum == 0) return "did not fail";
  if (result.errnum == expected.errnum && result.notRegularFile == expected.notRegularFile) return "";
  return "failed with " + Describe(result) + ", expected " + Describe(expected);
}

// "" when writing `bytes` to `path` in `mode` succeeds.
inline std::string WriteSucceeds(const std::string& path, std::span<const std::uint8_t> bytes,
                                 WriteMode mode = WriteMode::Replace) {
  const WriteResult result = WriteFile(path, bytes, mode);
  if (result.errnum == 0 && !result.notRegularFile) return "";
  return "failed with " + Describe(result);
}

}  // namespace leveleditor::testing
