#pragma once
// A left drag that starts inside the selection moves its cells: shown while
// dragged, with the cells left behind empty; the release places them (cut at the
// grid's edge) and the selection moves with them.

#include "LevelRegion.h"
#include "Tool.h"

namespace leveleditor {

class MoveSelectionTool : public Tool {
 public:
  // The selection must be set.
  explicit MoveSelectionTool(EditTarget target) : target_(target) {}

  void Press(const Pointer& pointer) override;
  void Move(const Pointer& pointer) override;
  bool Release(const Pointer& pointer) override;
  bool Cancel() override;

 private:
  // Where the region's top-left cell lies for the pointer at `cell`.
  Cell Destination(Cell cell) const;
  void ShowMoved();

  EditTarget target_;
  LevelRegion region_;
  CellRect from_;
  Cell grab_;
  Cell at_;
  bool pressed_ = false;
  bool cancelled_ = false;
};

}  // namespace leveleditor
