#pragma once
// A left drag that starts inside the selection moves its cells: shown while
// dragged, with the cells left behind empty; the release places them (cut at the
// grid's edge) and the selection moves with them.

#include "DragTool.h"
#include "LevelRegion.h"

namespace leveleditor {

class MoveSelectionTool : public DragTool {
 public:
  // The selection must be set.
  explicit MoveSelectionTool(EditTarget target) : target_(target) {}

 private:
  void Begin(Cell cell) override;
  void DragTo(Cell cell) override;
  void Finish(Cell cell) override;
  void Abandon() override { target_.selection = from_; }
  // Where the region's top-left cell lies for the pointer at `cell`.
  Cell Destination(Cell cell) const;

  EditTarget target_;
  LevelRegion region_;
  CellRect from_;
  Cell grab_;
  Cell at_;
};

}  // namespace leveleditor
