#include "TImage.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "CursorKeyBindings.h"
#include "EditorAccessibility.h"
#include "ScreenReaderAnnouncement.h"
#include "ZoomSteps.h"

namespace leveleditor {
namespace {

// The grey that marks a preview's squares.
constexpr QRgb PreviewGrey = qRgb(128, 128, 128);

// The pixels of the cells whose preview differs between `a` and `b`: one rectangle
// for each run of such cells in a row.
QRegion DifferingCells(const PreviewCells& a, const PreviewCells& b) {
  QRegion differing;
  for (int row = 0; row < GridRows; ++row) {
    for (int column = 0; column < GridColumns;) {
      const auto differs = [&](int c) { return a[CellIndex({c, row})] != b[CellIndex({c, row})]; };
      if (!differs(column)) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < GridColumns && differs(column)) ++column;
      differing += QRect(start * CellSize, row * CellSize, (column - start) * CellSize, CellSize);
    }
  }
  return differing;
}

}  // namespace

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
  // The picture within the view: not in the corner between the scroll bars,
  // where neither bar covers it.
  const QRect picture =
      surface_ ? view_.ToView(surface_->Image().rect()) & QRect(QPoint(0, 0), view_.ViewSize()) : QRect();
  // Whatever of the area the picture does not cover shows the window's background,
  // as behind a transparent widget.
  if (!picture.contains(exposed.boundingRect())) {
    for (const QRect& uncovered : exposed.subtracted(picture)) painter.fillRect(uncovered, palette().window());
  }
  if (!surface_) return;
  // As it is (the area as designed, never zoomed or scrolled), the picture's
  // pixels are the area's: no mapping on the way of every stroke's paint.
  if (view_.ShowsAsIs()) {
    PaintPicture(painter, exposed);
    return;
  }
  QRegion needed;
  for (const QRect& rect : exposed) needed += view_.ToPicture(rect & picture) & surface_->Image().rect();
  painter.translate(-view_.Scroll());
  if (view_.Zoom() == 1.0) {
    PaintPicture(painter, needed);
    return;
  }
  // Zoomed, each needed part is drawn as at zoom 1, then enlarged pixel by pixel
  // (no smoothing), so that every square, ring and frame keeps its shape. Below
  // zoom 1 the picture's last pixel may end inside a logical pixel, whose rest
  // shows the background.
  if (view_.Zoom() < 1.0) {
    const QRegion covered = exposed & picture;
    for (const QRect& rect : covered) painter.fillRect(rect.translated(view_.Scroll()), palette().window());
  }
  painter.scale(view_.Zoom(), view_.Zoom());
  for (const QRect& rect : needed) {
    QImage part(rect.size(), QImage::Format_RGB32);
    QPainter partPainter(&part);
    partPainter.translate(-rect.topLeft());
    PaintPicture(partPainter, QRegion(rect));
    partPainter.end();
    painter.drawImage(rect.topLeft(), part);
  }
}

void TImage::PaintPicture(QPainter& painter, const QRegion& region) {
  const QRect picture = surface_->Image().rect();
  // Only the needed part of the picture.
  const QImage& image = surface_->Image();
  for (const QRect& rect : region) {
    const QRect part = rect & picture;
    if (!part.isEmpty()) painter.drawImage(part.topLeft(), image, part);
  }
  if (previewShown_) {
    // The preview's squares in the needed part, row by row of the cells it touches.
    for (const QRect& rect : region) {
      const QRect part = rect & picture;
      if (part.isEmpty()) continue;
      const Cell first = CellAtPoint(part.left(), part.top());
      const Cell last = CellAtPoint(part.right(), part.bottom());
      for (int row = first.row; row <= std::min(last.row, GridRows - 1); ++row) {
        for (int column = first.column; column <= std::min(last.column, GridColumns - 1); ++column) {
          const std::optional<CellCode> code = preview_[CellIndex({column, row})];
          if (!code) continue;
          const QImage& squareImage = PreviewSquare(*code);
          const QPoint corner(column * CellSize, row * CellSize);
          const QRect square(corner, squareImage.size());
          painter.drawImage(square & part, squareImage, (square & part).translated(-corner));
        }
      }
    }
  }
  // The selection: two magenta rings, unlike the cursor's and the mark's: one
  // just outside its squares and one over their outer pixels, which shows also
  // where the selection reaches the edge of the area.
  if (selection_ && region.intersects(FrameRegion(*selection_))) {
    const QRect outer = FrameRect(*selection_);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 0, 255), 1));
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
    painter.drawRect(outer.adjusted(1, 1, -2, -2));
  }
  // The mark: a white ring around a dashed black one, unlike the cursor's.
  if (mark_ && region.intersects(CursorRect(*mark_))) {
    DrawRings(painter, *mark_, QPen(Qt::white, 1), QPen(Qt::black, 1, Qt::DashLine));
  }
  // The cursor: a black ring around a white one, seen on every kind's colours.
  if (CursorShown() && region.intersects(CursorRect(cursor_))) {
    DrawRings(painter, cursor_, QPen(Qt::black, 1), QPen(Qt::white, 1));
  }
}

void TImage::UpdatePicture(const QRegion& region) {
  if (view_.ShowsAsIs()) {
    update(region);
    return;
  }
  QRegion shown;
  for (const QRect& rect : region) shown += view_.ToView(rect);
  update(shown);
}

QRect TImage::CursorRect(Cell cell) {
  return QRect(cell.column * CellSize - 2, cell.row * CellSize - 2, CellSize + 4, CellSize + 4);
}

void TImage::DrawRings(QPainter& painter, Cell cell, const QPen& outer, const QPen& inner) {
  const QRect ring = CursorRect(cell);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(outer);
  painter.drawRect(ring.adjusted(0, 0, -1, -1));
  painter.setPen(inner);
  painter.drawRect(ring.adjusted(1, 1, -2, -2));
}

const QImage& TImage::PreviewSquare(CellCode code) {
  // A code no kind has shows white, as never drawn: the square of "leer", the last kind.
  const ObjectKind* found = FindKindByCode(code);
  const ObjectKind& kind = found != nullptr ? *found : ObjectKinds.back();
  QImage& square = previewSquares_[static_cast<std::size_t>(&kind - ObjectKinds.data())];
  if (square.isNull()) {
    DrawingSurface surface(QSize(CellSize, CellSize));
    surface.SetColours(kind.outline, kind.fill);
    surface.DrawCellSquare({0, 0});
    square = surface.Image();
    // Every other pixel of the fill grey, a colour no kind is drawn in: a shape
    // still being dragged is never taken for painted cells, "leer" included.
    for (int y = 1; y < CellSize - 1; ++y) {
      for (int x = 1; x < CellSize - 1; ++x) {
        if ((x + y) % 2 == 1) square.setPixel(x, y, PreviewGrey);
      }
    }
  }
  return square;
}

void TImage::SetPreview(const CellEdit& cells) {
  if (cells.empty() && !previewShown_) return;
  PreviewCells shown{};
  for (const CellStore& store : cells) {
    if (IsInGrid(store.cell)) shown[CellIndex(store.cell)] = store.code;
  }
  const QRegion changed = DifferingCells(preview_, shown);
  preview_ = shown;
  previewShown_ = !cells.empty();
  UpdatePicture(changed);
}

QRect TImage::FrameRect(CellRect rect) {
  return QRect(rect.left * CellSize - 1, rect.top * CellSize - 1, rect.Width() * CellSize + 2,
               rect.Height() * CellSize + 2);
}

QRegion TImage::FrameRegion(CellRect rect) {
  const QRect outer = FrameRect(rect);
  return QRegion(outer).subtracted(QRegion(outer.adjusted(2, 2, -2, -2)));
}

void TImage::SetSelection(std::optional<CellRect> rect) {
  if (rect == selection_) return;
  if (selection_) UpdatePicture(FrameRegion(*selection_));
  selection_ = rect;
  if (selection_) UpdatePicture(FrameRegion(*selection_));
}

void TImage::SetMark(std::optional<Cell> cell) {
  if (cell == mark_) return;
  if (mark_) UpdatePicture(CursorRect(*mark_));
  mark_ = cell;
  if (mark_) UpdatePicture(CursorRect(*mark_));
}

void TImage::SetCursorCell(Cell cell) {
  if (!IsInGrid(cell) || cell == cursor_) return;
  const QRect before = CursorRect(cursor_);
  cursor_ = cell;
  // Where the picture scrolls, the cell comes into view: moved by a key, or by a
  // floating part that follows the pointer past the area's edge.
  const QPoint scrolled = view_.Scroll();
  view_.ScrollToShow(CursorRect(cursor_));
  if (view_.Scroll() != scrolled) ViewChanged(view_.Zoom());
  if (!hasFocus()) return;
  if (keyboardInUse_) {
    UpdatePicture(before);
    UpdatePicture(CursorRect(cursor_));
  }
  AnnounceCursor();
}

void TImage::SetKeyboardInUse(bool inUse) {
  if (inUse == keyboardInUse_) return;
  keyboardInUse_ = inUse;
  if (hasFocus()) UpdatePicture(CursorRect(cursor_));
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
  if (keyboardInUse_) UpdatePicture(CursorRect(cursor_));
  AnnounceCursor();
  // Entering the level says where the cursor is, which the table's focus alone
  // does not make a screen reader say: after the focus, which Qt tells screen
  // readers once this handler has run, so that the level is named first.
  if (keyboardInUse_) {
    QTimer::singleShot(0, this, [this] {
      if (hasFocus()) AnnounceToScreenReaders(this, QStringLiteral("Zellcursor: ") + AccessibleCellName(cursor_));
    });
  }
}

void TImage::SetAccessibleDescriptions(const QString& first, const QString& after) {
  setAccessibleDescription(first);
  laterDescription_ = after;
}

void TImage::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Read once: the focus is elsewhere now, where a screen reader does not speak
  // the change.
  if (!laterDescription_.isEmpty()) setAccessibleDescription(std::exchange(laterDescription_, QString()));
  UpdatePicture(CursorRect(cursor_));
}

void TImage::keyPressEvent(QKeyEvent* event) {
  if (!CursorKeyOf(event->key(), event->modifiers())) {
    QWidget::keyPressEvent(event);
    return;
  }
  // The keys of the cursor show it; a modifier alone (the Ctrl of Ctrl+Z) does not,
  // nor Escape, which also cancels a shape dragged with the mouse.
  if (event->key() != Qt::Key_Escape) SetKeyboardInUse(true);
  emit KeyDown(event->key(), event->modifiers());
  event->accept();
}

void TImage::keyReleaseEvent(QKeyEvent* event) {
  emit KeyUp(event->key(), event->modifiers());
  QWidget::keyReleaseEvent(event);
}

void TImage::SetZoom(double zoom, std::optional<QPointF> anchor) {
  fitToArea_ = false;
  const double before = view_.Zoom();
  // By default the middle of the grid's part in view stays where it is.
  const QRect grid = view_.ToView(QRect(QPoint(0, 0), GridPixelSize)) & QRect(QPoint(0, 0), view_.ViewSize());
  view_.SetZoom(zoom, anchor.value_or(QRectF(grid).center()));
  LayOutView();
  if (CursorShown()) view_.ScrollToShow(CursorRect(cursor_));
  ViewChanged(before);
}

void TImage::ZoomBy(int steps, std::optional<QPointF> anchor) {
  SetZoom(ZoomStepFrom(view_.Zoom(), steps, devicePixelRatioF()), anchor);
}

void TImage::SetFitToArea(bool on) {
  fitToArea_ = on;
  const double before = view_.Zoom();
  LayOutView();
  ViewChanged(before);
}

void TImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const double before = view_.Zoom();
  LayOutView();
  ViewChanged(before);
}

void TImage::LayOutView() {
  if (fitToArea_) view_.SetZoom(ZoomToFit(width(), height(), devicePixelRatioF()), {0, 0});
  // A scroll bar where the grid does not fit across or down; one of them takes
  // room that the other may then need too.
  const QSize content = view_.ContentSize();
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  bool across = content.width() > width();
  bool down = content.height() > height() - (across ? extent : 0);
  across = content.width() > width() - (down ? extent : 0);
  view_.SetViewSize(QSize(width() - (down ? extent : 0), height() - (across ? extent : 0)));
  if ((across || down) && !horizontal_) {
    horizontal_ = new QScrollBar(Qt::Horizontal, this);
    vertical_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {horizontal_, vertical_}) {
      // The keys scroll with the cell cursor; Tab never stops at a bar.
      bar->setFocusPolicy(Qt::NoFocus);
      connect(bar, &QScrollBar::valueChanged, this, [this] {
        view_.SetScroll({horizontal_->value(), vertical_->value()});
        update();
      });
    }
  }
  if (!horizontal_) return;
  const QSize view = view_.ViewSize();
  horizontal_->setGeometry(0, view.height(), view.width(), extent);
  vertical_->setGeometry(view.width(), 0, extent, view.height());
  horizontal_->setVisible(across);
  vertical_->setVisible(down);
}

void TImage::ViewChanged(double zoomBefore) {
  if (horizontal_) {
    const QSize view = view_.ViewSize();
    const QPoint max = view_.MaxScroll();
    const QSignalBlocker blockHorizontal(horizontal_);
    const QSignalBlocker blockVertical(vertical_);
    horizontal_->setRange(0, max.x());
    vertical_->setRange(0, max.y());
    horizontal_->setPageStep(view.width());
    vertical_->setPageStep(view.height());
    // An arrow of a bar scrolls by a cell.
    const int cell = static_cast<int>(CellSize * view_.Zoom());
    horizontal_->setSingleStep(cell);
    vertical_->setSingleStep(cell);
    horizontal_->setValue(view_.Scroll().x());
    vertical_->setValue(view_.Scroll().y());
  }
  update();
  if (view_.Zoom() != zoomBefore) emit ZoomChanged(view_.Zoom());
}

void TImage::wheelEvent(QWheelEvent* event) {
  const QPoint turn = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    // A step for each notch (120 eighths of a degree), however finely a touchpad
    // reports its turns.
    wheelZoom_ += turn.y();
    const int steps = wheelZoom_ / 120;
    wheelZoom_ -= steps * 120;
    if (steps != 0) ZoomBy(steps, event->position());
    event->accept();
    return;
  }
  // Three cells a notch, as far as the picture scrolls; Shift turns it across.
  QPoint by = (event->modifiers() & Qt::ShiftModifier) ? QPoint(turn.y(), turn.x()) : turn;
  by = -by * 3 * CellSize * view_.Zoom() / 120;
  const QPoint before = view_.Scroll();
  view_.SetScroll(before + by);
  if (view_.Scroll() == before) {
    event->ignore();
    return;
  }
  ViewChanged(view_.Zoom());
  event->accept();
}

void TImage::mousePressEvent(QMouseEvent* event) {
  SetKeyboardInUse(false);
  const QPoint at = view_.ToPicture(event->position());
  emit MouseDown(event->button(), event->buttons(), event->modifiers(), at.x(), at.y());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a double-click only as this event, with no
  // press event of its own: it is a press like any other.
  const QPoint at = view_.ToPicture(event->position());
  secondPress_ = true;
  emit MouseDown(event->button(), event->buttons(), event->modifiers(), at.x(), at.y());
  secondPress_ = false;
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = view_.ToPicture(event->position());
  emit MouseMove(event->buttons(), at.x(), at.y());
  // A drag past the view's edge brings what lies under the pointer into view, so
  // that it can go on there.
  if (event->buttons() != Qt::NoButton && !QRectF(QPointF(0, 0), view_.ViewSize()).contains(event->position())) {
    const QPoint scrolled = view_.Scroll();
    view_.ScrollToShow(QRect(at, QSize(1, 1)) & QRect(QPoint(0, 0), GridPixelSize));
    if (view_.Scroll() != scrolled) ViewChanged(view_.Zoom());
  }
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = view_.ToPicture(event->position());
  emit MouseUp(event->button(), event->buttons(), at.x(), at.y());
}

}  // namespace leveleditor
