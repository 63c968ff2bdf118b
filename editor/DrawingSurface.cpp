#include "DrawingSurface.h"

#include <algorithm>
#include <cstdint>

namespace leveleditor {
namespace {

QRgb ToQRgb(Rgb colour) { return qRgb(colour.red, colour.green, colour.blue); }

}  // namespace

DrawingSurface::DrawingSurface(QSize size)
    : image_(size, QImage::Format_RGB32), outline_(ToQRgb(clBlack)), fill_(ToQRgb(clWhite)) {
  image_.fill(ToQRgb(clWhite));
}

void DrawingSurface::SetColours(Rgb outline, Rgb fill) {
  outline_ = ToQRgb(outline);
  fill_ = ToQRgb(fill);
}

QRect DrawingSurface::DrawSquare(Cell cell) {
  // 64-bit so that a cell far outside cannot overflow its pixel position.
  const std::int64_t left = std::int64_t{cell.column} * CellSize;
  const std::int64_t top = std::int64_t{cell.row} * CellSize;
  const std::int64_t right = left + CellSize - 1;
  const std::int64_t bottom = top + CellSize - 1;

  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  const std::int64_t x1 = std::min<std::int64_t>(right, image_.width() - 1);
  const std::int64_t y1 = std::min<std::int64_t>(bottom, image_.height() - 1);
  if (x0 > x1 || y0 > y1) return {};

  for (std::int64_t y = y0; y <= y1; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y)));
    const bool edgeRow = y == top || y == bottom;
    for (std::int64_t x = x0; x <= x1; ++x) {
      line[x] = (edgeRow || x == left || x == right) ? outline_ : fill_;
    }
  }
  return QRect(QPoint(static_cast<int>(x0), static_cast<int>(y0)),
               QPoint(static_cast<int>(x1), static_cast<int>(y1)));
}

QRect DrawCellSquare(DrawingSurface& surface, int column, int row, Rgb outline, Rgb fill) {
  surface.SetColours(outline, fill);
  return surface.DrawSquare({column, row});
}

void DrawWalls(DrawingSurface& surface, const LevelGrid& grid) {
  surface.SetColours(WallKind.outline, WallKind.fill);
  for (int column = 0; column < GridColumns; ++column) {
    for (int row = 0; row < GridRows; ++row) {
      if (grid.Get({column, row}) == WallCode) surface.DrawSquare({column, row});
    }
  }
}

void DrawLevel(DrawingSurface& surface, const LevelGrid& grid) {
  for (int column = 0; column < GridColumns; ++column) {
    for (int row = 0; row < GridRows; ++row) {
      if (const ObjectKind* kind = FindKindByCode(grid.Get({column, row}))) {
        surface.SetColours(kind->outline, kind->fill);
        surface.DrawSquare({column, row});
      }
    }
  }
}

}  // namespace leveleditor
