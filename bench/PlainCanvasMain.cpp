// leveleditor_plaincanvas: the floor for the editor's input-to-screen figure of
// bench/measure-input. A window of the editor window's size and place whose
// top-left 680 x 400 pixels hold the same 68 x 40 cells of 10 pixels, painted as
// Qt's Scribble example paints: the widget owns a QImage, draws into it with
// QPainter on each mouse event (two fillRect calls for each square) and calls
// update() on the changed pixels only; paintEvent copies the exposed part of the
// image into the window.
//
// It paints the squares the editor paints for the gestures that are measured, in
// the editor's wall colours (a black ring around red): a left press paints its
// cell; a Shift+left press starts a rectangle whose squares follow the pointer
// (those entering it painted, those leaving it restored) and are kept at the
// release; a Ctrl+left click fills, at its release in the press's cell, the cells
// joined to its own that are in the same state, as the editor's flood fill does. It starts as the editor does, with
// a ring of walls around an empty inside, so that the same fill covers the same
// region.

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int Columns = 68;
constexpr int Rows = 40;
constexpr int Side = 10;
constexpr std::size_t CellCount = std::size_t{Columns} * Rows;

class PlainCanvas : public QWidget {
 public:
  PlainCanvas() : image_(688, 559, QImage::Format_RGB32) {
    setWindowTitle(QStringLiteral("Form1"));
    resize(image_.size());
    move(239, 130);  // where the editor window opens
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_.fill(Qt::white);
    QPainter painter(&image_);
    for (int column = 0; column < Columns; ++column) {
      for (int row = 0; row < Rows; ++row) {
        if (column != 0 && row != 0 && column != Columns - 1 && row != Rows - 1) continue;
        wall_[Index(column, row)] = true;
        Paint(painter, column, row, true);
      }
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    for (const QRect& rect : event->region()) painter.drawImage(rect.topLeft(), image_, rect);
  }

  void mousePressEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !InGrid(at)) return;
    const int column = at.x() / Side;
    const int row = at.y() / Side;
    QPainter painter(&image_);
    if (event->modifiers() & Qt::ShiftModifier) {
      dragging_ = true;
      from_ = to_ = CellRect(column, row);
      Paint(painter, column, row, true);
      update(from_);
    } else if (event->modifiers() & Qt::ControlModifier) {
      fillCell_ = QPoint(column, row);
    } else {
      Paint(painter, column, row, true);
      wall_[Index(column, row)] = true;
      update(CellRect(column, row));
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return;
    const QPoint at = event->position().toPoint();
    const int column = qBound(0, at.x() / Side, Columns - 1);
    const int row = qBound(0, at.y() / Side, Rows - 1);
    const QRect to = CellRect(from_.x() / Side, from_.y() / Side).united(CellRect(column, row));
    if (to == to_) return;
    const QRegion entering = QRegion(to).subtracted(to_);
    const QRegion leaving = QRegion(to_).subtracted(to);
    QPainter painter(&image_);
    for (const QRect& rect : entering) PaintCells(painter, rect, true);
    for (const QRect& rect : leaving) PaintCells(painter, rect, false);
    to_ = to;
    update(entering + leaving);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    if (const std::optional<QPoint> cell = std::exchange(fillCell_, std::nullopt)) {
      const QPoint at = event->position().toPoint();
      if (InGrid(at) && QPoint(at.x() / Side, at.y() / Side) == *cell) {
        QPainter painter(&image_);
        update(Fill(painter, cell->x(), cell->y()));
      }
      return;
    }
    if (!dragging_) return;
    dragging_ = false;
    for (int column = to_.left() / Side; column <= to_.right() / Side; ++column) {
      for (int row = to_.top() / Side; row <= to_.bottom() / Side; ++row) wall_[Index(column, row)] = true;
    }
  }

 private:
  static bool InGrid(QPoint at) {
    return at.x() >= 0 && at.y() >= 0 && at.x() < Columns * Side && at.y() < Rows * Side;
  }
  static int Index(int column, int row) { return row * Columns + column; }
  static QRect CellRect(int column, int row) { return {column * Side, row * Side, Side, Side}; }

  // A cell's square as the editor draws a wall (a one-pixel black ring around red),
  // or white as an empty cell.
  static void Paint(QPainter& painter, int column, int row, bool wall) {
    const QRect square = CellRect(column, row);
    if (!wall) {
      painter.fillRect(square, Qt::white);
      return;
    }
    painter.fillRect(square, Qt::black);
    painter.fillRect(square.adjusted(1, 1, -1, -1), Qt::red);
  }

  // The cells within `rect`: the rectangle's squares, or those the cells hold.
  void PaintCells(QPainter& painter, const QRect& rect, bool rectangle) {
    for (int column = rect.left() / Side; column <= rect.right() / Side; ++column) {
      for (int row = rect.top() / Side; row <= rect.bottom() / Side; ++row) {
        Paint(painter, column, row, rectangle || wall_[Index(column, row)]);
      }
    }
  }

  // Makes walls of the cells joined to (column, row) through neighbours in the same
  // state and paints those that change; returns the rectangle they lie in.
  QRect Fill(QPainter& painter, int column, int row) {
    const bool state = wall_[Index(column, row)];
    std::array<bool, CellCount> seen{};
    std::vector<QPoint> pending{{column, row}};
    seen[Index(column, row)] = true;
    QRect changed;
    while (!pending.empty()) {
      const QPoint cell = pending.back();
      pending.pop_back();
      if (!state) {
        wall_[Index(cell.x(), cell.y())] = true;
        Paint(painter, cell.x(), cell.y(), true);
        changed |= CellRect(cell.x(), cell.y());
      }
      for (const QPoint next : {cell + QPoint(-1, 0), cell + QPoint(1, 0), cell + QPoint(0, -1), cell + QPoint(0, 1)}) {
        if (next.x() < 0 || next.y() < 0 || next.x() >= Columns || next.y() >= Rows) continue;
        const int index = Index(next.x(), next.y());
        if (seen[index] || wall_[index] != state) continue;
        seen[index] = true;
        pending.push_back(next);
      }
    }
    return changed;
  }

  QImage image_;
  std::array<bool, CellCount> wall_{};
  bool dragging_ = false;
  std::optional<QPoint> fillCell_;  // of a Ctrl+press, filled at its release there
  QRect from_;                      // the square of the rectangle's first cell
  QRect to_;                        // the pixels of the rectangle as shown
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  PlainCanvas canvas;
  canvas.show();
  return QApplication::exec();
}
