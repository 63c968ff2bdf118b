#pragma once
// A fresh directory for one test, made the current directory while the test runs
// and removed afterwards.

#include <cstdint>
#include <string>
#include <vector>

#include "LevelFileFormat.h"

namespace leveleditor::testing {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> Entries(const std::string& directory);

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The bytes a level file holds for `grid`, built here independently of the writer:
// row by row, each cell as four little-endian bytes.
std::vector<std::uint8_t> ExpectedBytes(const LevelGrid& grid);

}  // namespace leveleditor::testing
