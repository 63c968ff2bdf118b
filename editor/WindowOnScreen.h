#pragma once
// Where a window goes on a screen too small for it.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace leveleditor {

// A window's outer top-left corner and the size of its contents.
struct WindowPlace {
  QPoint corner;
  QSize size;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// Where a window of contents `size`, framed by `frame`, with its outer top-left
// corner at `corner`, lies wholly within `available` (a screen's free area): as it
// is where it fits; else smaller where it is larger than `available` (down to
// `minimum`), then moved as little as needed, its top-left corner first where it
// still does not fit.
WindowPlace FitOnScreen(WindowPlace window, QMargins frame, const QRect& available, QSize minimum);

}  // namespace leveleditor
