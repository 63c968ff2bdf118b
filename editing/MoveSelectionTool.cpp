#include "MoveSelectionTool.h"

#include "CellEdits.h"
#include "Shapes.h"

namespace leveleditor {

void MoveSelectionTool::Press(const Pointer& pointer) {
  if (pressed_) return;
  pressed_ = true;
  from_ = *target_.selection;
  region_ = LevelRegion::CopiedFrom(target_.document.Grid(), from_);
  grab_ = NearestGridCell(pointer.cell);
  at_ = from_.TopLeft();
}

Cell MoveSelectionTool::Destination(Cell cell) const {
  const Cell to = NearestGridCell(cell);
  return {from_.left + to.column - grab_.column, from_.top + to.row - grab_.row};
}

void MoveSelectionTool::ShowMoved() {
  // On screen only: the emptied place, and the region over it.
  ShowPreview(MoveRegion(region_, from_, at_));
  target_.selection =
      InGrid(CellRect{at_.column, at_.row, at_.column + region_.Width() - 1, at_.row + region_.Height() - 1});
}

void MoveSelectionTool::Move(const Pointer& pointer) {
  if (cancelled_) return;
  const Cell at = Destination(pointer.cell);
  if (at == at_) return;
  at_ = at;
  ShowMoved();
}

bool MoveSelectionTool::Release(const Pointer& pointer) {
  if (!pointer.left) return false;
  if (cancelled_) return true;
  at_ = Destination(pointer.cell);
  ShowPreview({});
  if (at_ == from_.TopLeft()) {
    target_.selection = from_;
    return true;
  }
  const CellRect moved{at_.column, at_.row, at_.column + region_.Width() - 1, at_.row + region_.Height() - 1};
  target_.document.Apply(MoveRegion(region_, from_, at_));
  target_.selection = InGrid(moved);
  Say("Verschoben: " + DescribeRect(target_.selection.value_or(moved)));
  return true;
}

bool MoveSelectionTool::Cancel() {
  if (cancelled_) return false;
  cancelled_ = true;
  ShowPreview({});
  target_.selection = from_;
  Say("Abgebrochen");
  return true;
}

}  // namespace leveleditor
