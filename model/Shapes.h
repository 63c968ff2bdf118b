#pragma once
// The cells of the shapes that paint many cells in one step: a filled rectangle,
// a rectangle's outline and a flood fill.

#include <vector>

#include "GridGeometry.h"
#include "LevelGrid.h"

namespace leveleditor {

// A cell moved onto the grid: each coordinate clamped to the grid's range, the
// nearest cell of the grid to a position beyond it.
Cell NearestGridCell(Cell cell);

// The cells of the rectangle with corners `a` and `b` (in any order, both
// included), row by row; a rectangle one cell thick is a straight line. Both
// corners must lie in the grid.
std::vector<Cell> FilledRectangle(Cell a, Cell b);

// The cells of that rectangle's outline, one cell thick, each once.
std::vector<Cell> RectangleOutline(Cell a, Cell b);

// `start` and every cell reachable from it through edge neighbours (not
// diagonals) that hold the same code as `start`, each once; nothing for a start
// outside the grid.
std::vector<Cell> FloodRegion(const LevelGrid& grid, Cell start);

}  // namespace leveleditor
