/*
 * Converts between the picture's pixels, the content's pixels (picture times zoom) and the view's
 * pixels (content minus scroll). Changes of size, zoom or position all end in SetScroll, which
 * keeps the scroll within the current limits. Points round down to the pixel that holds them,
 * rectangles round outwards.
 */
#include "CanvasViewport.h"

#include <algorithm>
#include <cmath>

#include "GridGeometry.h"

namespace leveleditor {
namespace {

// A plain cast rounds towards zero and would put -0.5 on pixel 0 instead of -1.
int Floor(double value) { return static_cast<int>(std::floor(value)); }
int Ceil(double value) { return static_cast<int>(std::ceil(value)); }

// The rectangle from corner (left, top) up to, not including, (right, bottom).
QRect Spanning(int left, int top, int right, int bottom) { return {left, top, right - left, bottom - top}; }

}  // namespace

QSize CanvasViewport::ContentSizeAt(double zoom) {
  return {Ceil(GridColumns * CellSize * zoom), Ceil(GridRows * CellSize * zoom)};
}

void CanvasViewport::SetViewSize(QSize size) {
  view_ = size;
  // A larger view lowers MaxScroll, so the old scroll is clamped again.
  SetScroll(scroll_);
}

QPoint CanvasViewport::MaxScroll() const {
  // A QSize that was never set is -1 by -1, which would allow one pixel of scrolling too many.
  if (!view_.isValid()) return {};
  const QSize content = ContentSize();
  return {std::max(content.width() - view_.width(), 0), std::max(content.height() - view_.height(), 0)};
}

void CanvasViewport::SetScroll(QPoint scroll) {
  const QPoint max = MaxScroll();
  scroll_ = QPoint(std::clamp(scroll.x(), 0, max.x()), std::clamp(scroll.y(), 0, max.y()));
}

void CanvasViewport::SetZoom(double zoom, QPointF anchor) {
  // Taken with the old zoom, before zoom_ changes. With anchor 100, scroll 50 and zoom 1 the point
  // is 150; at zoom 2 the scroll becomes 300 - 100 = 200.
  const QPointF picture = (anchor + QPointF(scroll_)) / zoom_;
  zoom_ = zoom;
  SetScroll((picture * zoom_ - anchor).toPoint());
}

void CanvasViewport::ScrollToShow(const QRect& picture) {
  if (!view_.isValid()) return;
  const QRect shown = ToView(picture).translated(scroll_);  // in the content's pixels
  QPoint scroll = scroll_;
  const auto bring = [](int& at, int first, int last, int extent) {
    // With 100 pixels in view from 0, a span of 120 to 129 scrolls to 30. The first edge is
    // checked last, so it wins where the span does not fit.
    if (last >= at + extent) at = last - extent + 1;
    if (first < at) at = first;
  };
  bring(scroll.rx(), shown.left(), shown.right(), view_.width());
  bring(scroll.ry(), shown.top(), shown.bottom(), view_.height());
  SetScroll(scroll);
}

QPoint CanvasViewport::ToPicture(QPointF point) const {
  return {Floor((point.x() + scroll_.x()) / zoom_), Floor((point.y() + scroll_.y()) / zoom_)};
}

QRect CanvasViewport::ToView(const QRect& picture) const {
  if (picture.isEmpty()) return {};
  // QRect's right and bottom are inclusive, hence the + 1. At zoom 1.5, pixel 1 reaches from 1.5
  // to 3 and covers the view's pixels 1 and 2.
  return Spanning(Floor(picture.left() * zoom_) - scroll_.x(), Floor(picture.top() * zoom_) - scroll_.y(),
                  Ceil((picture.right() + 1) * zoom_) - scroll_.x(),
                  Ceil((picture.bottom() + 1) * zoom_) - scroll_.y());
}

QRect CanvasViewport::ToPicture(const QRect& view) const {
  if (view.isEmpty()) return {};
  return Spanning(Floor((view.left() + scroll_.x()) / zoom_), Floor((view.top() + scroll_.y()) / zoom_),
                  Ceil((view.right() + 1 + scroll_.x()) / zoom_), Ceil((view.bottom() + 1 + scroll_.y()) / zoom_));
}

}  // namespace leveleditor
