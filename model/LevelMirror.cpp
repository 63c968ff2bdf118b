#include "LevelMirror.h"

namespace leveleditor {

LevelGrid MirroredLeftRight(const LevelGrid& grid) {
  LevelGrid mirrored;
  grid.ForEachCell([&](Cell cell, CellCode code) { mirrored.Set({GridColumns - 1 - cell.column, cell.row}, code); });
  return mirrored;
}

LevelGrid MirroredTopBottom(const LevelGrid& grid) {
  LevelGrid mirrored;
  grid.ForEachCell([&](Cell cell, CellCode code) { mirrored.Set({cell.column, GridRows - 1 - cell.row}, code); });
  return mirrored;
}

}  // namespace leveleditor
