#pragma once
// A pasted region smaller than a level floats over the grid before it is placed:
// shown on screen only, moved by the arrow keys or the pointer, placed by Return
// or a click (one step, cut at the grid's edge), dropped by Escape.

#include "LevelRegion.h"
#include "Tool.h"

namespace leveleditor {

class FloatingPasteTool : public Tool {
 public:
  // Floats `region` with its top-left cell at `at`.
  FloatingPasteTool(EditTarget target, LevelRegion region, Cell at);

  void Press(const Pointer& pointer) override;
  void Move(const Pointer& pointer) override;
  bool Release(const Pointer& pointer) override;
  bool Cancel() override;
  bool Key(GestureKey key) override;
  bool HoverMoves() const override { return true; }
  bool Finished() const override { return done_; }

  Cell At() const { return at_; }

 private:
  void MoveTo(Cell at);
  void Place();

  EditTarget target_;
  LevelRegion region_;
  Cell at_;
  bool done_ = false;
};

}  // namespace leveleditor
