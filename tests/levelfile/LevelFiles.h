#pragma once
// What the level file tests compare with: the bytes a level file must hold, built
// independently of the writer.

#include <cstdint>
#include <vector>

#include "LevelGrid.h"

namespace leveleditor::testing {

// The bytes a level file holds for `grid`, as TestLevel builds them.
std::vector<std::uint8_t> ExpectedBytes(const LevelGrid& grid);

}  // namespace leveleditor::testing
