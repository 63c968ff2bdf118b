#include "TImage.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "EditorAccessibility.h"

namespace leveleditor {

TImage::TImage(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel it is asked for, so the window's background need
  // not be painted underneath first: where the picture lies, that would be a second
  // full-area paint of the same pixels.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Reached by Tab and by a click, so that keys pressed after painting with the
  // mouse go to the level (Space paints its cell) rather than to a button.
  setFocusPolicy(Qt::StrongFocus);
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
  if (CursorShown() && exposed.intersects(CursorRect(cursor_))) {
    // A black ring around a white one, seen on every kind's colours.
    const QRect ring = CursorRect(cursor_);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(ring.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(ring.adjusted(1, 1, -2, -2));
  }
}

QRect TImage::CursorRect(Cell cell) {
  return QRect(cell.column * CellSize - 2, cell.row * CellSize - 2, CellSize + 4, CellSize + 4);
}

void TImage::SetCursorCell(Cell cell) {
  if (!IsInGrid(cell) || cell == cursor_) return;
  const QRect before = CursorRect(cursor_);
  cursor_ = cell;
  if (!hasFocus()) return;
  if (keyboardInUse_) {
    update(before);
    update(CursorRect(cursor_));
  }
  AnnounceCursor();
}

void TImage::SetKeyboardInUse(bool inUse) {
  if (inUse == keyboardInUse_) return;
  keyboardInUse_ = inUse;
  if (hasFocus()) update(CursorRect(cursor_));
}

void TImage::AnnounceCursor() {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(this, QAccessible::Focus);
  event.setChild(CellIndex(cursor_));
  QAccessible::updateAccessibility(&event);
}

void TImage::AnnounceCellChanged(Cell cell) {
  if (!QAccessible::isActive() || !IsInGrid(cell)) return;
  QAccessibleEvent event(this, QAccessible::NameChanged);
  event.setChild(CellIndex(cell));
  QAccessible::updateAccessibility(&event);
}

void TImage::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Reached by the keyboard, the rings show at once; by a click, only once a key
  // is used here; back in a window made active again, as they were.
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: keyboardInUse_ = true; break;
    case Qt::MouseFocusReason: keyboardInUse_ = false; break;
    default: break;
  }
  if (keyboardInUse_) update(CursorRect(cursor_));
  AnnounceCursor();
}

void TImage::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update(CursorRect(cursor_));
}

void TImage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The keys of the cursor show it; a modifier alone (the Ctrl of Ctrl+Z) does not.
      SetKeyboardInUse(true);
      emit KeyDown(event->key(), event->modifiers());
      event->accept();
      return;
    default: QWidget::keyPressEvent(event);
  }
}

void TImage::keyReleaseEvent(QKeyEvent* event) {
  emit KeyUp(event->key(), event->modifiers());
  QWidget::keyReleaseEvent(event);
}

void TImage::mousePressEvent(QMouseEvent* event) {
  SetKeyboardInUse(false);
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
