/*
 * Copies the selected cells at the press and derives each preview from that untouched copy, so the
 * document changes once, at the release, and an abandoned drag has just the selection to restore.
 */
#include "MoveSelectionTool.h"

#include "CellEdits.h"
#include "Shapes.h"

namespace leveleditor {

void MoveSelectionTool::Begin(Cell cell) {
  from_ = *target_.selection;
  region_ = LevelRegion::CopiedFrom(target_.document.Grid(), from_);
  grab_ = NearestGridCell(cell);
  at_ = from_.TopLeft();
}

Cell MoveSelectionTool::Destination(Cell cell) const {
  const Cell to = NearestGridCell(cell);
  // The grabbed cell stays under the pointer: with the selection's left at 5 and the press in
  // column 7, a pointer in column 10 gives 5 + 10 - 7 = 8.
  return {from_.left + to.column - grab_.column, from_.top + to.row - grab_.row};
}

void MoveSelectionTool::DragTo(Cell cell) {
  const Cell at = Destination(cell);
  if (at == at_) return;
  at_ = at;
  // On screen only: the emptied place, and the region over it.
  ShowPreview(MoveRegion(region_, from_, at_));
  target_.selection = InGrid(region_.PlacedAt(at_));
}

void MoveSelectionTool::Finish(Cell cell) {
  at_ = Destination(cell);
  ShowPreview({});
  if (at_ == from_.TopLeft()) {
    target_.selection = from_;
    return;
  }
  target_.document.Apply(MoveRegion(region_, from_, at_));
  target_.selection = InGrid(region_.PlacedAt(at_));
  Say("Verschoben: " + DescribeRect(target_.selection.value_or(region_.PlacedAt(at_))));
}

}  // namespace leveleditor
