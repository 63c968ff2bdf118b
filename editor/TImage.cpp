#include "TImage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace leveleditor {

TImage::TImage(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel it is asked for, so the window's background need
  // not be painted underneath first: where the picture lies, that would be a second
  // full-area paint of the same pixels.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TImage::~TImage() = default;

DrawingSurface& TImage::Canvas() {
  if (!surface_) surface_ = std::make_unique<DrawingSurface>(size());
  return *surface_;
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRegion& exposed = event->region();
  const QRect picture = surface_ ? surface_->Image().rect() : QRect();
  // Whatever of the area the picture does not cover shows the window's background,
  // as behind a transparent widget.
  if (!picture.contains(exposed.boundingRect())) {
    for (const QRect& uncovered : exposed.subtracted(picture)) painter.fillRect(uncovered, palette().window());
  }
  if (!surface_) return;
  // Only the exposed part of the picture, unscaled at the area's top-left pixel.
  const QImage& image = surface_->Image();
  for (const QRect& rect : exposed) {
    const QRect part = rect & picture;
    if (!part.isEmpty()) painter.drawImage(part.topLeft(), image, part);
  }
}

void TImage::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseDown(event->button(), event->buttons(), at.x(), at.y());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a double-click only as this event, with no
  // press event of its own: it is a press like any other.
  const QPoint at = event->position().toPoint();
  emit MouseDown(event->button(), event->buttons(), at.x(), at.y());
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseMove(event->buttons(), at.x(), at.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseUp(event->button(), event->buttons(), at.x(), at.y());
}

}  // namespace leveleditor
