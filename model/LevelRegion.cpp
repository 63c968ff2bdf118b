#include "LevelRegion.h"

#include <stdexcept>

#include "ObjectKind.h"

namespace leveleditor {

LevelRegion::LevelRegion(int width, int height, CellCode code) : width_(width), height_(height) {
  if (width < 1 || height < 1 || width > GridColumns || height > GridRows) {
    throw std::invalid_argument("a region is 1 x 1 to 68 x 40 cells");
  }
  codes_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), code);
}

LevelRegion LevelRegion::CopiedFrom(const LevelGrid& grid, CellRect rect) {
  LevelRegion region(rect.Width(), rect.Height(), EmptyCode);
  ForEachCellIn(rect, [&](Cell cell) { region.Set(cell.column - rect.left, cell.row - rect.top, grid.Get(cell)); });
  return region;
}

}  // namespace leveleditor
