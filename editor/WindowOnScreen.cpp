#include "WindowOnScreen.h"

#include <algorithm>

namespace leveleditor {
namespace {

// Where a span of `length` starting at `at` goes within the span of `room` from
// `first`: moved as little as needed, its start first where it cannot fit.
int Within(int at, int length, int first, int room) { return std::max(std::min(at, first + room - length), first); }

}  // namespace

WindowPlace FitOnScreen(WindowPlace window, QMargins frame, const QRect& available, QSize minimum) {
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  const QSize size(std::max(std::min(window.size.width(), available.width() - frameWidth), minimum.width()),
                   std::max(std::min(window.size.height(), available.height() - frameHeight), minimum.height()));
  const QPoint corner(Within(window.corner.x(), size.width() + frameWidth, available.left(), available.width()),
                      Within(window.corner.y(), size.height() + frameHeight, available.top(), available.height()));
  return {corner, size};
}

}  // namespace leveleditor
