#include "SelectOrFillTool.h"

#include "CellEdits.h"
#include "Shapes.h"

namespace leveleditor {

void SelectOrFillTool::Begin(Cell cell) {
  before_ = target_.selection;
  from_ = to_ = NearestGridCell(cell);
}

void SelectOrFillTool::DragTo(Cell cell) {
  to_ = NearestGridCell(cell);
  // Once the pointer has left the press's cell, the gesture selects, also where
  // it comes back to that cell.
  if (to_ != from_) selecting_ = true;
  if (selecting_) target_.selection = CellRect::Between(from_, to_);
}

void SelectOrFillTool::Finish(Cell cell) {
  to_ = NearestGridCell(cell);
  if (to_ != from_) selecting_ = true;
  if (!selecting_) {
    const CellCode before = target_.document.Grid().Get(from_);
    const int changed = target_.document.Apply(PaintCells(FloodRegion(target_.document.Grid(), from_), kind_));
    if (changed > 0) filled_ = Fill{from_, before};
    Say(CellsOfKind(kind_, changed));
    return;
  }
  const CellRect selected = CellRect::Between(from_, to_);
  target_.selection = selected;
  Say(SelectionMade(selected));
}

}  // namespace leveleditor
