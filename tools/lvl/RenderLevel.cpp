#include "RenderLevel.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

#include "DrawingSurface.h"
#include "ObjectKind.h"

namespace leveleditor::lvl {
namespace {

void FillSquare(QImage& image, int left, int top, int side, QRgb colour) {
  for (int y = top; y < top + side; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill_n(row + left, side, colour);
  }
}

}  // namespace

QImage RenderLevel(const LevelGrid& grid, int scale) {
  DrawingSurface surface(GridPixelSize);
  DrawLevel(surface, grid);
  if (scale == 1) return surface.Image();
  return surface.Image().scaled(GridPixelSize * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int CellSideWithin(int size) { return std::max(1, std::min(size / GridColumns, size / GridRows)); }

QImage RenderLevelWithin(const LevelGrid& grid, int size, bool square) {
  const int side = CellSideWithin(size);
  const int width = GridColumns * side;
  const int height = GridRows * side;
  // An outline as thick as the editor's at the editor's 10 pixels, and as thick as
  // --scale makes it at whole multiples of that.
  const int outline = side >= 4 ? std::max(1, side / 10) : 0;

  QImage image;
  int left = 0;
  int top = 0;
  if (square) {
    const int squareSide = std::max(size, width);
    image = QImage(squareSide, squareSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    left = (squareSide - width) / 2;
    top = (squareSide - height) / 2;
  } else {
    image = QImage(width, height, QImage::Format_RGB32);
  }
  if (image.isNull()) return image;

  grid.ForEachCell([&](Cell cell, CellCode code) {
    const int x = left + cell.column * side;
    const int y = top + cell.row * side;
    const ObjectKind* kind = FindKindByCode(code);
    if (kind == nullptr) {
      FillSquare(image, x, y, side, ToQRgb(clWhite));
      return;
    }
    FillSquare(image, x, y, side, ToQRgb(outline > 0 ? kind->outline : kind->fill));
    if (outline > 0) FillSquare(image, x + outline, y + outline, side - 2 * outline, ToQRgb(kind->fill));
  });
  return image;
}

std::vector<std::string> PictureTypes() {
  std::vector<std::string> types;
  for (const QByteArray& type : QImageWriter::supportedImageFormats()) types.push_back(type.toLower().toStdString());
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  return types;
}

QByteArray EncodePicture(const QImage& image, const std::string& type) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QByteArray::fromStdString(type));
  if (!writer.write(image)) return {};
  return bytes;
}

}  // namespace leveleditor::lvl
