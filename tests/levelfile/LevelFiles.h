#pragma once
// Reading, writing and listing files for the level file tests, and the bytes a
// level file must hold, built independently of the writer.

#include <cstdint>
#include <string>
#include <vector>

#include "LevelGrid.h"
#include "ScratchDirectory.h"

namespace leveleditor::testing {

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> Entries(const std::string& directory);

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The bytes a level file holds for `grid`, as TestLevel builds them.
std::vector<std::uint8_t> ExpectedBytes(const LevelGrid& grid);

// What a save test starts from: a scratch directory made the current one, and the
// bytes of the level before and after one edit (the blank level, then gold at
// (5, 2)), the edit left in Level for the save.
struct EditedLevelInScratch {
  EditedLevelInScratch();
  testsupport::ScratchDirectory scratch;
  testsupport::WorkingDirectory inScratch{scratch.Path()};
  std::vector<std::uint8_t> old;
  std::vector<std::uint8_t> edited;
};

}  // namespace leveleditor::testing
