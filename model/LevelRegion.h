#pragma once
// A rectangular part of a level, cut loose from its place: what a selection copies
// and what a paste of less than a level floats over the grid before it is placed.

#include <cstddef>
#include <vector>

#include "CellRect.h"
#include "GridGeometry.h"
#include "LevelGrid.h"

namespace leveleditor {

class LevelRegion {
 public:
  LevelRegion() = default;
  // A region of `width` x `height` cells (each at least 1, at most the grid's), all
  // holding `code`.
  LevelRegion(int width, int height, CellCode code);

  // The cells of `rect` (inside the grid) as they are in `grid`.
  static LevelRegion CopiedFrom(const LevelGrid& grid, CellRect rect);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // A cell of the region, counted from its own top-left corner; in range.
  CellCode At(int column, int row) const { return codes_[Index(column, row)]; }
  void Set(int column, int row, CellCode code) { codes_[Index(column, row)] = code; }

  // The cells it covers with its top-left cell at `at`, in the grid or not.
  CellRect PlacedAt(Cell at) const { return CellRect::At(at, width_, height_); }

  // Whether it covers the whole grid, as a whole level does.
  bool IsWholeLevel() const { return width_ == GridColumns && height_ == GridRows; }

  friend bool operator==(const LevelRegion&, const LevelRegion&) = default;

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<CellCode> codes_;  // row by row
};

}  // namespace leveleditor
