#pragma once
// A rectangle of cells, both corners included: a selection, a shape's bounds.

#include <algorithm>

#include "GridGeometry.h"

namespace leveleditor {

struct CellRect {
  int left = 0;
  int top = 0;
  int right = 0;   // included
  int bottom = 0;  // included

  // The rectangle with corners `a` and `b`, in any order.
  static constexpr CellRect Between(Cell a, Cell b) {
    return {std::min(a.column, b.column), std::min(a.row, b.row), std::max(a.column, b.column), std::max(a.row, b.row)};
  }
  static constexpr CellRect WholeGrid() { return {0, 0, GridColumns - 1, GridRows - 1}; }

  constexpr int Width() const { return right - left + 1; }
  constexpr int Height() const { return bottom - top + 1; }
  constexpr int Count() const { return Width() * Height(); }
  constexpr Cell TopLeft() const { return {left, top}; }
  constexpr Cell BottomRight() const { return {right, bottom}; }
  constexpr bool Contains(Cell cell) const {
    return cell.column >= left && cell.column <= right && cell.row >= top && cell.row <= bottom;
  }
  // The rectangle of `width` x `height` cells whose top-left cell is `at`.
  static constexpr CellRect At(Cell at, int width, int height) {
    return {at.column, at.row, at.column + width - 1, at.row + height - 1};
  }

  friend constexpr bool operator==(CellRect, CellRect) = default;
};

// Calls visit(cell) for every cell of `rect`, row by row.
template <typename Visit>
void ForEachCellIn(CellRect rect, Visit&& visit) {
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int column = rect.left; column <= rect.right; ++column) visit(Cell{column, row});
  }
}

}  // namespace leveleditor
