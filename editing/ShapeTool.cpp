#include "ShapeTool.h"

#include "CellEdits.h"
#include "Shapes.h"

namespace leveleditor {

void ShapeTool::Press(const Pointer& pointer) {
  // A press while the shape is dragged belongs to it.
  if (pressed_) return;
  pressed_ = true;
  from_ = to_ = NearestGridCell(pointer.cell);
  ShowPreview(PaintCells(Cells(), kind_));
}

void ShapeTool::Move(const Pointer& pointer) {
  const Cell to = NearestGridCell(pointer.cell);
  if (cancelled_ || to == to_) return;
  to_ = to;
  ShowPreview(PaintCells(Cells(), kind_));
}

bool ShapeTool::Release(const Pointer& pointer) {
  if (!pointer.left) return false;
  if (cancelled_) return true;
  to_ = NearestGridCell(pointer.cell);
  ShowPreview({});
  Say(CellsOfKind(kind_, document_.Apply(PaintCells(Cells(), kind_))));
  return true;
}

bool ShapeTool::Cancel() {
  if (cancelled_) return false;
  cancelled_ = true;
  ShowPreview({});
  Say("Abgebrochen");
  return true;
}

void ShapeTool::ChooseKind(CellCode kind) {
  kind_ = kind;
  if (!cancelled_) ShowPreview(PaintCells(Cells(), kind_));
}

std::vector<Cell> ShapeTool::Cells() const {
  return shape_ == Shape::Outline ? RectangleOutline(from_, to_) : FilledRectangle(from_, to_);
}

}  // namespace leveleditor
