#pragma once
// A filled rectangle or its outline, dragged with the left button: shown while
// dragged, painted at the release from the press's cell to the release's (or the
// grid's cell nearest to it).

#include "Tool.h"

namespace leveleditor {

class ShapeTool : public Tool {
 public:
  enum class Shape { Rectangle, Outline };
  ShapeTool(EditTarget target, CellCode kind, Shape shape) : document_(target.document), kind_(kind), shape_(shape) {}

  void Press(const Pointer& pointer) override;
  void Move(const Pointer& pointer) override;
  bool Release(const Pointer& pointer) override;
  bool Cancel() override;
  void ChooseKind(CellCode kind) override;

 private:
  std::vector<Cell> Cells() const;

  LevelDocument& document_;
  CellCode kind_;
  Shape shape_;
  Cell from_;
  Cell to_;
  bool pressed_ = false;
  bool cancelled_ = false;
};

}  // namespace leveleditor
