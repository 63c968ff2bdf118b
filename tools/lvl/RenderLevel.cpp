#include "RenderLevel.h"

#include <QBuffer>
#include <QImageWriter>

#include "DrawingSurface.h"

namespace leveleditor::lvl {

QImage RenderLevel(const LevelGrid& grid, int scale) {
  DrawingSurface surface(GridPixelSize);
  DrawLevel(surface, grid);
  if (scale == 1) return surface.Image();
  return surface.Image().scaled(GridPixelSize * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QByteArray EncodePng(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  return png;
}

}  // namespace leveleditor::lvl
