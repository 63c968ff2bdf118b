/*
 * Small file helpers that throw when the file system refuses them, except InodeOf, which answers
 * 0.
 */
#include "FileContents.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace leveleditor::testsupport {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  // Follows links, so a dangling link gives 0 too.
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

struct stat StatOf(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat " + path.string() + ": " + std::strerror(errno));
  return info;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // Stream buffer iterators deliver raw bytes, so whitespace is not skipped.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings out errors for bytes still buffered, which the destructor would swallow. A
  // failed open also shows here, since the stream stays failed.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace leveleditor::testsupport
