/*
 * Keeps the press's cell and the latest one, and recomputes the whole shape from these two for
 * each preview and for the one step stored at the release.
 */
#include "ShapeTool.h"

#include "CellEdits.h"
#include "Shapes.h"

namespace leveleditor {

void ShapeTool::Begin(Cell cell) {
  from_ = to_ = NearestGridCell(cell);
  ShowPreview(PaintCells(Cells(), kind_));
}

void ShapeTool::DragTo(Cell cell) {
  const Cell to = NearestGridCell(cell);
  if (to == to_) return;
  to_ = to;
  ShowPreview(PaintCells(Cells(), kind_));
}

void ShapeTool::Finish(Cell cell) {
  to_ = NearestGridCell(cell);
  ShowPreview({});
  Say(CellsOfKind(kind_, document_.Apply(PaintCells(Cells(), kind_))));
}

void ShapeTool::ChooseKind(CellCode kind) {
  kind_ = kind;
  // No shape is shown again for a gesture already cancelled.
  if (!Cancelled()) ShowPreview(PaintCells(Cells(), kind_));
}

std::vector<Cell> ShapeTool::Cells() const {
  return shape_ == Shape::Outline ? RectangleOutline(from_, to_) : FilledRectangle(from_, to_);
}

}  // namespace leveleditor
