#include "ChooseTool.h"

#include "BrushTool.h"
#include "MoveSelectionTool.h"
#include "SelectOrFillTool.h"
#include "ShapeTool.h"

namespace leveleditor {

std::unique_ptr<Tool> ChooseTool(const PressOnGrid& press, EditTarget target, CellCode kind) {
  if (press.pointer.left && press.onGrid) {
    if (press.shift) {
      return std::make_unique<ShapeTool>(target, kind,
                                         press.ctrl ? ShapeTool::Shape::Outline : ShapeTool::Shape::Rectangle);
    }
    if (press.ctrl) return std::make_unique<SelectOrFillTool>(target, kind);
    if (target.selection && target.selection->Contains(press.pointer.cell)) {
      return std::make_unique<MoveSelectionTool>(target);
    }
  }
  return std::make_unique<BrushTool>(target, kind);
}

}  // namespace leveleditor
