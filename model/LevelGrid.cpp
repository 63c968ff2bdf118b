#include "LevelGrid.h"

#include <stdexcept>
#include <string>

#include "ObjectKind.h"

namespace leveleditor {

LevelGrid Level;
CellCode CurrentCode = EmptyCode;

void LevelGrid::Reset() {
  for (auto& column : cells_) column.fill(EmptyCode);
  for (int c = 0; c < GridColumns; ++c) {
    cells_[c][0] = WallCode;
    cells_[c][GridRows - 1] = WallCode;
  }
  for (int r = 0; r < GridRows; ++r) {
    cells_[0][r] = WallCode;
    cells_[GridColumns - 1][r] = WallCode;
  }
}

bool LevelGrid::Set(Cell cell, CellCode code) {
  if (!IsInGrid(cell)) return false;
  cells_[cell.column][cell.row] = code;
  return true;
}

void LevelGrid::ThrowOutsideGrid(Cell cell) {
  throw std::out_of_range("cell (" + std::to_string(cell.column) + ", " + std::to_string(cell.row) +
                          ") lies outside the level");
}

void ResetLevel() { Level.Reset(); }
bool SetCell(int column, int row, CellCode code) { return Level.Set({column, row}, code); }
CellCode GetCell(int column, int row) { return Level.Get({column, row}); }

}  // namespace leveleditor
