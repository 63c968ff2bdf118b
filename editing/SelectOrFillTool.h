#pragma once
// Ctrl with the left button: a press released in its own cell fills the region of
// same-kind cells around it (a flood fill); a drag to another cell selects the
// rectangle between the two, shown as a frame while dragged.

#include "DragTool.h"

namespace leveleditor {

class SelectOrFillTool : public DragTool {
 public:
  SelectOrFillTool(EditTarget target, CellCode kind) : target_(target), kind_(kind) {}

  void ChooseKind(CellCode kind) override { kind_ = kind; }

  // Where the gesture filled, and the kind the filled cells held before; nothing
  // where it selected or changed no cell.
  struct Fill {
    Cell cell;
    CellCode from;
  };
  std::optional<Fill> Filled() const { return filled_; }

 private:
  void Begin(Cell cell) override;
  void DragTo(Cell cell) override;
  void Finish(Cell cell) override;
  void Abandon() override { target_.selection = before_; }

  EditTarget target_;
  CellCode kind_;
  // The selection before the gesture, which Escape brings back.
  std::optional<CellRect> before_;
  Cell from_;
  Cell to_;
  bool selecting_ = false;
  std::optional<Fill> filled_;
};

}  // namespace leveleditor
