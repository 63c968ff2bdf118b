#include "DrawingSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace leveleditor {

DrawingSurface::DrawingSurface(QSize size)
    : image_(size, QImage::Format_RGB32), outline_(ToQRgb(clBlack)), fill_(ToQRgb(clWhite)) {
  // White is every bit set, so one memset over the whole buffer makes the picture
  // white; it is faster than QImage::fill, which stores a 32-bit pattern row by row.
  static_assert(qRgb(clWhite.red, clWhite.green, clWhite.blue) == 0xFFFFFFFFu);
  if (!image_.isNull()) std::memset(image_.bits(), 0xFF, static_cast<std::size_t>(image_.sizeInBytes()));
}

void DrawingSurface::SetColours(Rgb outline, Rgb fill) {
  outline_ = ToQRgb(outline);
  fill_ = ToQRgb(fill);
}

QRect DrawingSurface::DrawCellSquare(Cell cell) {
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

  // Whole runs of one colour per row, from one pointer to the pixels fetched once:
  // scanLine() of a writable image checks for sharing on every call.
  const int width = static_cast<int>(x1 - x0 + 1);
  const qsizetype stride = image_.bytesPerLine();
  uchar* row = image_.bits() + y0 * stride + x0 * static_cast<qsizetype>(sizeof(QRgb));
  for (std::int64_t y = y0; y <= y1; ++y, row += stride) {
    auto* pixels = reinterpret_cast<QRgb*>(row);
    if (y == top || y == bottom) {
      std::fill_n(pixels, width, outline_);
      continue;
    }
    std::fill_n(pixels, width, fill_);
    if (x0 == left) pixels[0] = outline_;
    if (x1 == right) pixels[width - 1] = outline_;
  }
  return QRect(QPoint(static_cast<int>(x0), static_cast<int>(y0)),
               QPoint(static_cast<int>(x1), static_cast<int>(y1)));
}

void DrawWalls(DrawingSurface& surface, const LevelGrid& grid) {
  surface.SetColours(WallKind.outline, WallKind.fill);
  grid.ForEachCell([&](Cell cell, CellCode code) {
    if (code == WallCode) surface.DrawCellSquare(cell);
  });
}

void DrawLevel(DrawingSurface& surface, const LevelGrid& grid) {
  grid.ForEachCell([&](Cell cell, CellCode code) {
    if (const ObjectKind* kind = FindKindByCode(code)) {
      surface.SetColours(kind->outline, kind->fill);
      surface.DrawCellSquare(cell);
    }
  });
}

}  // namespace leveleditor
