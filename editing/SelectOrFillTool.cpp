#include "SelectOrFillTool.h"

#include "CellEdits.h"
#include "Shapes.h"

namespace leveleditor {

void SelectOrFillTool::Press(const Pointer& pointer) {
  if (pressed_) return;
  pressed_ = true;
  before_ = target_.selection;
  from_ = to_ = NearestGridCell(pointer.cell);
}

void SelectOrFillTool::Move(const Pointer& pointer) {
  if (cancelled_) return;
  to_ = NearestGridCell(pointer.cell);
  // Once the pointer has left the press's cell, the gesture selects, also where
  // it comes back to that cell.
  if (to_ != from_) selecting_ = true;
  if (selecting_) target_.selection = CellRect::Between(from_, to_);
}

bool SelectOrFillTool::Release(const Pointer& pointer) {
  if (!pointer.left) return false;
  if (cancelled_) return true;
  to_ = NearestGridCell(pointer.cell);
  if (to_ != from_) selecting_ = true;
  if (!selecting_) {
    const CellCode before = target_.document.Grid().Get(from_);
    const int changed = target_.document.Apply(PaintCells(FloodRegion(target_.document.Grid(), from_), kind_));
    if (changed > 0) filled_ = Fill{from_, before};
    Say(CellsOfKind(kind_, changed));
    return true;
  }
  const CellRect selected = CellRect::Between(from_, to_);
  target_.selection = selected;
  Say("Auswahl: " + DescribeRect(selected));
  return true;
}

bool SelectOrFillTool::Cancel() {
  if (cancelled_) return false;
  cancelled_ = true;
  target_.selection = before_;
  Say("Abgebrochen");
  return true;
}

}  // namespace leveleditor
