#include "PictureCells.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "DrawingSurface.h"
#include "ObjectKind.h"

namespace leveleditor {
namespace {

using KindSquares = std::array<QImage, ObjectKinds.size()>;

// Each kind's square as RenderLevel draws it at `scale`: at the editor's size,
// then each pixel made a scale x scale block.
KindSquares SquaresAt(int scale) {
  KindSquares squares;
  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    DrawingSurface surface(QSize(CellSize, CellSize));
    surface.SetColours(ObjectKinds[i].outline, ObjectKinds[i].fill);
    surface.DrawCellSquare(Cell{0, 0});
    squares[i] =
        surface.Image().scaled(CellSize * scale, CellSize * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  return squares;
}

// Whether the block of `picture` at (left, top) holds exactly the pixels of
// `square`. Both are 32 bits a pixel with the alpha in the top byte, so an opaque
// pixel matches only its own colour and a see-through one matches none.
bool HoldsSquare(const QImage& picture, int left, int top, const QImage& square) {
  const auto rowBytes = static_cast<std::size_t>(square.width()) * sizeof(QRgb);
  for (int y = 0; y < square.height(); ++y) {
    const uchar* pixels = picture.constScanLine(top + y) + static_cast<std::ptrdiff_t>(left) * sizeof(QRgb);
    if (std::memcmp(pixels, square.constScanLine(y), rowBytes) != 0) return false;
  }
  return true;
}

std::optional<LevelRegion> ReadAtScale(const QImage& picture, int scale) {
  const int side = CellSize * scale;
  const KindSquares squares = SquaresAt(scale);
  LevelRegion region(picture.width() / side, picture.height() / side, EmptyCode);
  for (int row = 0; row < region.Height(); ++row) {
    for (int column = 0; column < region.Width(); ++column) {
      std::size_t kind = 0;
      while (kind < squares.size() && !HoldsSquare(picture, column * side, row * side, squares[kind])) ++kind;
      if (kind == squares.size()) return std::nullopt;
      region.Set(column, row, ObjectKinds[kind].code);
    }
  }
  return region;
}

}  // namespace

std::optional<LevelRegion> ReadPictureCells(const QImage& picture) {
  if (picture.isNull()) return std::nullopt;
  const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
  for (int side = CellSize; side <= pixels.width() && side <= pixels.height(); side += CellSize) {
    if (pixels.width() % side != 0 || pixels.height() % side != 0) continue;
    if (pixels.width() / side > GridColumns || pixels.height() / side > GridRows) continue;
    if (std::optional<LevelRegion> region = ReadAtScale(pixels, side / CellSize)) return region;
  }
  return std::nullopt;
}

}  // namespace leveleditor
