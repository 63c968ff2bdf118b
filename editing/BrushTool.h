#pragma once
// The brush: any button paints the cell under the pointer, and a drag with the
// left button every cell on the way. Each press begins a stroke; the step ends
// once every button is up.

#include <optional>

#include "Tool.h"

namespace leveleditor {

class BrushTool : public Tool {
 public:
  BrushTool(EditTarget target, CellCode kind) : document_(target.document), kind_(kind) {}

  void Press(const Pointer& pointer) override;
  void Move(const Pointer& pointer) override;
  bool Release(const Pointer& pointer) override;
  void ChooseKind(CellCode kind) override { kind_ = kind; }
  bool NewPressBeginsGesture() const override { return true; }

  // Paints `cell` and every cell on the line to it from the stroke's previous
  // one, all with the kind as it is now.
  void PaintTo(Cell cell);
  // Paints every cell on the line from `from` to `to`, as a drag between them.
  void PaintLine(Cell from, Cell to) {
    strokeCell_ = from;
    PaintTo(to);
  }

 private:
  LevelDocument& document_;
  CellCode kind_;
  // The cell of the stroke's latest press or move; none between strokes.
  std::optional<Cell> strokeCell_;
};

}  // namespace leveleditor
