#pragma once
// Reading, writing and listing files in the tests and benchmarks: whole files as
// bytes, and the names in a directory.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace leveleditor::testsupport {

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> Entries(const std::filesystem::path& directory);

// A whole file's bytes; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
// The inode that `path` leads to, 0 where it leads to nothing.
ino_t InodeOf(const std::filesystem::path& path);
// What lstat says of `path` itself (a link is not followed); throws
// std::runtime_error, with the reason, where there is nothing to look at.
struct stat StatOf(const std::filesystem::path& path);
// Creates or truncates `path` and writes `bytes`; throws when that fails.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace leveleditor::testsupport
