#pragma once
// The drawing area of the editor window: shows the level's picture with what lies
// over it on screen only (a tool's preview, the selection, the mark, the cell
// cursor), and reports the pointer and the keys of the level.

#include <QImage>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "CellRect.h"
#include "DrawingSurface.h"
#include "GridGeometry.h"
#include "LevelDocument.h"
#include "ObjectKind.h"

class QPainter;
class QPen;

namespace leveleditor {

// What a tool's preview shows at each cell of the grid, by CellIndex: the code
// whose square it shows, or nothing.
using PreviewCells = std::array<std::optional<CellCode>, CellCount>;

class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);
  ~TImage() override;

  // The picture drawn on. It is made on first use with the area's size at that
  // moment and keeps that size for good, however the area is resized later.
  DrawingSurface& Canvas();

  // The picture, or null while nothing has been drawn yet.
  const DrawingSurface* Picture() const { return surface_.get(); }

  // The keyboard's cell cursor: drawn over the picture (never into it) while the
  // area has the focus and the keyboard is in use there, and reported to assistive
  // technology as the focused cell.
  Cell CursorCell() const { return cursor_; }
  void SetCursorCell(Cell cell);
  // Tells assistive technology that a cell's kind changed.
  void AnnounceCellChanged(Cell cell);

  // Cells shown over the picture as a tool will store them, never drawn into it:
  // each as the square of its code's kind (white for a code no kind has), a later
  // one of the same cell over an earlier one. Repaints only the squares whose
  // preview changed; an empty preview shows none.
  void SetPreview(const CellEdit& cells);
  void ClearPreview() { SetPreview({}); }
  // The selected rectangle, framed over the picture; none when empty.
  void SetSelection(std::optional<CellRect> rect);
  // Whether the press being reported is the second press of a double-click.
  bool PressIsSecondOfDoubleClick() const { return secondPress_; }
  // Whether moves with no button held are reported too (while a pasted region
  // follows the pointer).
  void SetReportsHover(bool on) { setMouseTracking(on); }
  // The corner of a rectangle marked from the keyboard, shown as rings of its own
  // over the picture; none when empty.
  void SetMark(std::optional<Cell> cell);

 signals:
  // A button went down; the second press of a double-click is reported too.
  // `buttons` is every button held after the press, `modifiers` the keys held
  // with it; x and y are relative to the area's top-left pixel.
  void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
  // The pointer moved while a button was held (or with none held, while hover is
  // reported: SetReportsHover). During a drag the platform keeps
  // reporting moves here after the pointer has left the area, so x and y can lie
  // beyond it on any side.
  void MouseMove(Qt::MouseButtons buttons, int x, int y);
  // A button went up; `buttons` is what is still held.
  void MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
  // A key that moves the cursor or paints went down (arrows, Home, End, Page Up,
  // Page Down, Space, Return, Enter; F, M, R, O for shapes, A and E for the
  // selection and the replacement, Delete, Escape); `key` is a Qt::Key.
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);
  // A key went up.
  void KeyUp(int key, Qt::KeyboardModifiers modifiers);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The pixels the cursor covers around a cell: two rings just outside its square.
  static QRect CursorRect(Cell cell);
  // The pixels of the selection's frame: two rings, the outer one just outside
  // the rectangle's squares, and the rectangle both lie in.
  static QRegion FrameRegion(CellRect rect);
  static QRect FrameRect(CellRect rect);
  // The square a preview shows for a code, drawn as the picture draws it.
  const QImage& PreviewSquare(CellCode code);
  // Draws two rings around a cell, `outer` around `inner`.
  static void DrawRings(QPainter& painter, Cell cell, const QPen& outer, const QPen& inner);
  void AnnounceCursor();
  // Whether the cursor's rings are drawn now.
  bool CursorShown() const { return hasFocus() && keyboardInUse_; }
  // Shows or hides the rings, as the keyboard or the mouse is used.
  void SetKeyboardInUse(bool inUse);

  std::unique_ptr<DrawingSurface> surface_;
  // The cells of the preview, and the squares they are shown as, each drawn once.
  PreviewCells preview_{};
  bool previewShown_ = false;
  std::array<QImage, ObjectKinds.size()> previewSquares_{};
  std::optional<CellRect> selection_;
  std::optional<Cell> mark_;
  Cell cursor_{1, 1};
  // Set by a key of the cursor, cleared by a press of the mouse: as browsers show
  // focus rings to keyboard users only, a session with the mouse alone never shows
  // the rings.
  bool keyboardInUse_ = false;
  bool secondPress_ = false;
};

}  // namespace leveleditor
