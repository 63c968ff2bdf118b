#include "TImage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace leveleditor {

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TImage::~TImage() = default;

DrawingSurface& TImage::Canvas() {
  if (!surface_) surface_ = std::make_unique<DrawingSurface>(size());
  return *surface_;
}

void TImage::paintEvent(QPaintEvent* event) {
  if (!surface_) return;
  const QImage& image = surface_->Image();
  QPainter painter(this);
  // Only the exposed part of the picture, unscaled at the area's top-left pixel;
  // whatever of the area the picture does not cover shows the window behind it.
  for (const QRect& exposed : event->region()) {
    const QRect part = exposed & image.rect();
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
