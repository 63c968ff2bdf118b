#pragma once
// The cells of a straight line between two cells (Bresenham over cells), so that a
// fast stroke leaves no gaps between the cells of its successive pointer events.

#include <algorithm>
#include <cstdint>

#include "GridGeometry.h"

namespace leveleditor {

// Calls visit(cell) for every cell of the line from `from` to `to` that lies in the
// grid, both ends included, in order from `from`. The ends may lie anywhere: only
// the stretch of the line over the grid is walked, so a line from far outside
// costs no more than one across the grid.
template <typename Visit>
void ForEachGridCellOnLine(Cell from, Cell to, Visit&& visit) {
  __extension__ using Wide = __int128;  // products of two 32-bit spans need 64+ bits
  const std::int64_t dx = std::int64_t{to.column} - from.column;
  const std::int64_t dy = std::int64_t{to.row} - from.row;
  const bool columnMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);

  const std::int64_t majorStart = columnMajor ? from.column : from.row;
  const std::int64_t minorStart = columnMajor ? from.row : from.column;
  const std::int64_t majorDelta = columnMajor ? dx : dy;
  const std::int64_t minorDelta = columnMajor ? dy : dx;
  const std::int64_t majorSize = columnMajor ? GridColumns : GridRows;

  const std::int64_t steps = majorDelta < 0 ? -majorDelta : majorDelta;
  const std::int64_t minorSpan = minorDelta < 0 ? -minorDelta : minorDelta;
  const int majorSign = majorDelta < 0 ? -1 : 1;
  const int minorSign = minorDelta < 0 ? -1 : 1;

  // Steps i at which the major coordinate lies inside the grid.
  std::int64_t first = 0;
  std::int64_t last = steps;
  if (majorSign > 0) {
    first = std::max(first, -majorStart);
    last = std::min(last, majorSize - 1 - majorStart);
  } else {
    first = std::max(first, majorStart - (majorSize - 1));
    last = std::min(last, majorStart);
  }

  for (std::int64_t i = first; i <= last; ++i) {
    // The minor offset is i * minorSpan / steps rounded half up: the cell the ideal
    // line passes through at this step.
    const std::int64_t minorOffset =
        steps == 0 ? 0 : static_cast<std::int64_t>((Wide{2} * i * minorSpan + steps) / (Wide{2} * steps));
    const std::int64_t major = majorStart + majorSign * i;
    const std::int64_t minor = minorStart + minorSign * minorOffset;
    if (minor < 0 || minor >= (columnMajor ? GridRows : GridColumns)) continue;
    const int a = static_cast<int>(major);
    const int b = static_cast<int>(minor);
    visit(columnMajor ? Cell{a, b} : Cell{b, a});
  }
}

}  // namespace leveleditor
