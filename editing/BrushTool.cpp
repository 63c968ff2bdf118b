#include "BrushTool.h"

#include "CellLine.h"

namespace leveleditor {

void BrushTool::Press(const Pointer& pointer) {
  strokeCell_.reset();
  document_.BeginStep();
  PaintTo(pointer.cell);
}

void BrushTool::Move(const Pointer& pointer) {
  if (pointer.leftHeld) PaintTo(pointer.cell);
}

bool BrushTool::Release(const Pointer& pointer) {
  // Once the left button is up the stroke is over, and once every button is, so
  // is the step.
  if (!pointer.leftHeld) strokeCell_.reset();
  if (pointer.anyHeld) return false;
  document_.EndStep();
  return true;
}

void BrushTool::PaintTo(Cell cell) {
  const Cell from = strokeCell_.value_or(cell);
  strokeCell_ = cell;
  // Only the stretch of the line over the grid is visited: a position outside the
  // grid stores nothing.
  ForEachGridCellOnLine(from, cell, [this](Cell onLine) { document_.Store(onLine, kind_); });
}

}  // namespace leveleditor
