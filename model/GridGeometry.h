#pragma once
// The fixed dimensions of a level and the mapping of pixel positions to cells.

#include <cstdint>

namespace leveleditor {

inline constexpr int GridColumns = 68;  // numbered 0..67 from the left
inline constexpr int GridRows = 40;     // numbered 0..39 from the top
inline constexpr int CellSize = 10;     // side of one cell on screen, in pixels
inline constexpr int CellCount = GridColumns * GridRows;

// The value of one cell, in memory and in the level file.
using CellCode = std::int32_t;

// A cell position. It may lie outside the grid: a drag keeps reporting pointer
// positions beyond the drawing area, negative ones included.
struct Cell {
  int column = 0;
  int row = 0;
  friend constexpr bool operator==(Cell, Cell) = default;
};

constexpr bool IsInGrid(Cell cell) {
  return cell.column >= 0 && cell.column < GridColumns && cell.row >= 0 && cell.row < GridRows;
}

// A cell inside the grid numbered row by row from 0, as the level file stores the
// cells and as the drawing area's accessible table lists them, and back.
constexpr int CellIndex(Cell cell) { return cell.row * GridColumns + cell.column; }
constexpr Cell CellAtIndex(int index) { return Cell{index % GridColumns, index / GridColumns}; }

// Maps a pixel position relative to the drawing area's top-left corner to a cell.
// C++ division truncates toward zero, so -9..-1 map to 0 like 0..9 do.
constexpr Cell CellAtPoint(int x, int y) { return Cell{x / CellSize, y / CellSize}; }

// Whether a pixel position lies on a square of the grid: truncation maps the
// pixels just left of or above the grid to its first column or row, which this
// does not count.
constexpr bool IsPointOnGrid(int x, int y) { return x >= 0 && y >= 0 && IsInGrid(CellAtPoint(x, y)); }

}  // namespace leveleditor
