#pragma once
// Which tool a press of a button over the drawing area begins.

#include <memory>

#include "Tool.h"

namespace leveleditor {

struct PressOnGrid {
  Pointer pointer;
  // The press's pixel lies on the grid's squares (not beyond them, where a cell
  // can still be computed).
  bool onGrid = false;
  bool shift = false;
  bool ctrl = false;
};

// The tool of the gesture that `press` begins, painting with `kind`: with the
// left button on the grid, Shift drags a rectangle (Ctrl+Shift its outline), Ctrl
// fills or selects, and a press inside the selection moves it; every other press
// paints with the brush.
std::unique_ptr<Tool> ChooseTool(const PressOnGrid& press, EditTarget target, CellCode kind);

}  // namespace leveleditor
