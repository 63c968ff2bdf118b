#pragma once
// Counting the cells of each kind: what `lvl stats` prints and the level
// overview tells of each level.

#include <array>
#include <cstddef>

#include "LevelGrid.h"
#include "ObjectKind.h"

namespace leveleditor {

// The number of cells of each kind, in the order of ObjectKinds. Cells whose code
// no kind has are not counted.
using KindCounts = std::array<int, ObjectKinds.size()>;

KindCounts CountKinds(const LevelGrid& grid);

}  // namespace leveleditor
