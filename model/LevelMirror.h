#pragma once
// Mirror images of a level, as tile editors flip a map.

#include "LevelGrid.h"

namespace leveleditor {

// The level mirrored left to right: column c takes the cells of column 67 - c.
LevelGrid MirroredLeftRight(const LevelGrid& grid);

// The level mirrored top to bottom: row r takes the cells of row 39 - r.
LevelGrid MirroredTopBottom(const LevelGrid& grid);

}  // namespace leveleditor
