#include "DrawingSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace leveleditor {

DrawingSurface::DrawingSurface(QSize size, SquareGeometry geometry)
    : image_(size, QImage::Format_RGB32), geometry_(geometry), outline_(ToQRgb(clBlack)), fill_(ToQRgb(clWhite)) {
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
  const std::int64_t side = geometry_.side;
  const std::int64_t ring = geometry_.outline;
  const std::int64_t left = std::int64_t{cell.column} * side;
  const std::int64_t top = std::int64_t{cell.row} * side;
  const std::int64_t right = left + side - 1;
  const std::int64_t bottom = top + side - 1;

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
  // The ring's columns that lie on the surface, counted from x0: those before
  // `fillFrom` and from `fillTo` on.
  const int fillFrom = static_cast<int>(std::clamp<std::int64_t>(left + ring - x0, 0, width));
  const int fillTo = static_cast<int>(std::clamp<std::int64_t>(right - ring + 1 - x0, fillFrom, width));
  for (std::int64_t y = y0; y <= y1; ++y, row += stride) {
    auto* pixels = reinterpret_cast<QRgb*>(row);
    if (y < top + ring || y > bottom - ring) {
      std::fill_n(pixels, width, outline_);
      continue;
    }
    std::fill_n(pixels, fillFrom, outline_);
    std::fill_n(pixels + fillFrom, fillTo - fillFrom, fill_);
    std::fill_n(pixels + fillTo, width - fillTo, outline_);
  }
  return QRect(QPoint(static_cast<int>(x0), static_cast<int>(y0)), QPoint(static_cast<int>(x1), static_cast<int>(y1)));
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
