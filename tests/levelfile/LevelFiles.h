#pragma once
// What the level file tests start from and compare with: the bytes a level file
// must hold, built independently of the writer.

#include <cstdint>
#include <string>
#include <vector>

#include "LevelGrid.h"
#include "ScratchDirectory.h"

namespace leveleditor::testing {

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
