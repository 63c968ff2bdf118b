#pragma once
// Where the drawing area shows the level's picture: enlarged by the zoom and
// scrolled, so that the picture's pixel p lies at p * zoom - scroll in the area's
// logical pixels. The scrolling reaches every cell of the grid and no further.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace leveleditor {

class CanvasViewport {
 public:
  double Zoom() const { return zoom_; }
  QPoint Scroll() const { return scroll_; }
  // The part of the area the picture shows in, from its top-left pixel: the
  // area without its scroll bars. Until it is set, the view shows all and
  // never scrolls.
  QSize ViewSize() const { return view_; }
  void SetViewSize(QSize size);
  // The grid's pixels at the zoom, rounded up: what the scrolling reaches.
  QSize ContentSize() const { return ContentSizeAt(zoom_); }
  static QSize ContentSizeAt(double zoom);
  QPoint MaxScroll() const;
  // Whether the picture shows as it is: unzoomed and unscrolled, each of its
  // pixels at the same place in the area.
  bool ShowsAsIs() const { return zoom_ == 1.0 && scroll_.isNull(); }

  // Scrolls to `scroll`, kept within 0 and MaxScroll.
  void SetScroll(QPoint scroll);
  // Changes the zoom, keeping the picture point that lies at `anchor` (a point of
  // the view) there, as far as the scrolling allows.
  void SetZoom(double zoom, QPointF anchor);
  // Scrolls as little as needed to bring the picture's rectangle into view, its
  // top-left corner first where it does not fit.
  void ScrollToShow(const QRect& picture);

  // The picture's pixel at a point of the area.
  QPoint ToPicture(QPointF point) const;
  // The area's pixels a rectangle of the picture covers, and the picture's pixels
  // a rectangle of the area shows, each rounded outwards.
  QRect ToView(const QRect& picture) const;
  QRect ToPicture(const QRect& view) const;

 private:
  double zoom_ = 1.0;
  QPoint scroll_;
  QSize view_;
};

}  // namespace leveleditor
