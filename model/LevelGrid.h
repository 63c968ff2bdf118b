#pragma once
// The level being edited: 68 columns of 40 cell codes.

#include <array>

#include "GridGeometry.h"

namespace leveleditor {

class LevelGrid {
 public:
  // Makes a blank level: every cell empty but the outer ring, which is wall.
  void Reset();

  // Stores a code into a cell inside the grid. A cell outside the grid stores
  // nothing and returns false, so no store can reach another column's cells.
  bool Set(Cell cell, CellCode code);

  // Reads a cell inside the grid; throws std::out_of_range for one outside it.
  CellCode Get(Cell cell) const {
    if (!IsInGrid(cell)) ThrowOutsideGrid(cell);
    return cells_[cell.column][cell.row];
  }

  // Calls visit(cell, code) for every cell, column by column: the walk over the
  // whole grid, without the range check that Get makes for each cell.
  template <typename Visit>
  void ForEachCell(Visit&& visit) const {
    for (int column = 0; column < GridColumns; ++column) {
      for (int row = 0; row < GridRows; ++row) visit(Cell{column, row}, cells_[column][row]);
    }
  }

  // All cells, column by column: Columns()[column][row], for code that lays them
  // out in another order.
  using ColumnArray = std::array<std::array<CellCode, GridRows>, GridColumns>;
  const ColumnArray& Columns() const { return cells_; }

  friend bool operator==(const LevelGrid&, const LevelGrid&) = default;

 private:
  [[noreturn]] static void ThrowOutsideGrid(Cell cell);

  // Column-major, as the game's own grid: cell (column, row) is element
  // column * GridRows + row. The level file stores the cells row by row.
  ColumnArray cells_{};
};

// The one program-wide level, all zeros until ResetLevel runs.
extern LevelGrid Level;

// The code of the kind applied by the latest press or drag event.
extern CellCode CurrentCode;

void ResetLevel();
bool SetCell(int column, int row, CellCode code);
CellCode GetCell(int column, int row);

}  // namespace leveleditor
