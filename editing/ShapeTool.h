#pragma once
// A filled rectangle or its outline, dragged with the left button: shown while
// dragged, painted at the release from the press's cell to the release's (or the
// grid's cell nearest to it).

#include "DragTool.h"

namespace leveleditor {

class ShapeTool : public DragTool {
 public:
  enum class Shape { Rectangle, Outline };
  ShapeTool(EditTarget target, CellCode kind, Shape shape) : document_(target.document), kind_(kind), shape_(shape) {}

  void ChooseKind(CellCode kind) override;

 private:
  void Begin(Cell cell) override;
  void DragTo(Cell cell) override;
  void Finish(Cell cell) override;
  std::vector<Cell> Cells() const;

  LevelDocument& document_;
  CellCode kind_;
  Shape shape_;
  Cell from_;
  Cell to_;
};

}  // namespace leveleditor
