#include "Shapes.h"

#include <algorithm>
#include <array>

namespace leveleditor {

Cell NearestGridCell(Cell cell) {
  return Cell{std::clamp(cell.column, 0, GridColumns - 1), std::clamp(cell.row, 0, GridRows - 1)};
}

std::vector<Cell> FilledRectangle(Cell a, Cell b) {
  const int left = std::min(a.column, b.column), right = std::max(a.column, b.column);
  const int top = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1));
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) cells.push_back({column, row});
  }
  return cells;
}

std::vector<Cell> RectangleOutline(Cell a, Cell b) {
  const int left = std::min(a.column, b.column), right = std::max(a.column, b.column);
  const int top = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
  std::vector<Cell> cells;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      if (row == top || row == bottom || column == left || column == right) cells.push_back({column, row});
    }
  }
  return cells;
}

std::vector<Cell> FloodRegion(const LevelGrid& grid, Cell start) {
  std::vector<Cell> region;
  if (!IsInGrid(start)) return region;
  const CellCode code = grid.Get(start);
  std::array<bool, CellCount> seen{};
  // Depth first from an explicit stack: a region can hold every cell of the grid.
  std::vector<Cell> pending{start};
  seen[CellIndex(start)] = true;
  while (!pending.empty()) {
    const Cell cell = pending.back();
    pending.pop_back();
    region.push_back(cell);
    for (const Cell next : {Cell{cell.column - 1, cell.row}, Cell{cell.column + 1, cell.row},
                            Cell{cell.column, cell.row - 1}, Cell{cell.column, cell.row + 1}}) {
      if (!IsInGrid(next) || seen[CellIndex(next)] || grid.Get(next) != code) continue;
      seen[CellIndex(next)] = true;
      pending.push_back(next);
    }
  }
  return region;
}

}  // namespace leveleditor
