#include "RenderLevel.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

#include "DrawingSurface.h"

namespace leveleditor {

QImage RenderLevel(const LevelGrid& grid, int scale) {
  DrawingSurface surface(GridPixelSize);
  DrawLevel(surface, grid);
  if (scale == 1) return surface.Image();
  return surface.Image().scaled(GridPixelSize * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int CellSideWithin(int size) { return std::max(1, std::min(size / GridColumns, size / GridRows)); }

QImage RenderLevelWithin(const LevelGrid& grid, int size, bool square) {
  const int side = CellSideWithin(size);
  // An outline as thick as the editor's at the editor's 10 pixels, and as thick as
  // --scale makes it at whole multiples of that.
  const int outline = side >= 4 ? std::max(1, side / 10) : 0;
  DrawingSurface surface(QSize(GridColumns * side, GridRows * side), SquareGeometry{side, outline});
  DrawLevel(surface, grid);
  if (!square || surface.Image().isNull()) return surface.Image();

  // Centred on a transparent square as wide as asked for, or as the level if wider.
  const QImage& level = surface.Image();
  const int squareSide = std::max(size, level.width());
  QImage image(squareSide, squareSide, QImage::Format_ARGB32);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  const int left = (squareSide - level.width()) / 2;
  const int top = (squareSide - level.height()) / 2;
  for (int y = 0; y < level.height(); ++y) {
    std::copy_n(reinterpret_cast<const QRgb*>(level.constScanLine(y)), level.width(),
                reinterpret_cast<QRgb*>(image.scanLine(top + y)) + left);
  }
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
  // The resolution that a file records is Qt's default, which depends on the
  // screen of the process: pinned to what it is without a screen (100 dots per
  // inch), so that the same level gives the same bytes in the editor and in lvl.
  constexpr int DotsPerMeter = 3937;
  QImage pinned = image;
  if (pinned.dotsPerMeterX() != DotsPerMeter || pinned.dotsPerMeterY() != DotsPerMeter) {
    pinned.setDotsPerMeterX(DotsPerMeter);
    pinned.setDotsPerMeterY(DotsPerMeter);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QByteArray::fromStdString(type));
  if (!writer.write(pinned)) return {};
  return bytes;
}

}  // namespace leveleditor
