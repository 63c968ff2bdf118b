#pragma once
// The drawing area of the editor window: shows the level's picture with what lies
// over it on screen only (a tool's preview, the selection, the mark, the cell
// cursor), zoomed and scrolled as the user chooses, and reports the pointer (in
// the picture's pixels) and the keys of the level.

#include <QImage>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "CanvasViewport.h"
#include "CellRect.h"
#include "DrawingSurface.h"
#include "GridGeometry.h"
#include "LevelDocument.h"
#include "ObjectKind.h"

class QPainter;
class QPen;
class QScrollBar;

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

  // Repaints the area's pixels that show `region` of the picture, as after
  // drawing there on Canvas.
  void UpdatePicture(const QRegion& region);

  // The picture, or null while nothing has been drawn yet.
  const DrawingSurface* Picture() const { return surface_.get(); }

  // The keyboard's cell cursor: drawn over the picture (never into it) while the
  // area has the focus and the keyboard is in use there, and reported to assistive
  // technology as the focused cell.
  Cell CursorCell() const { return cursor_; }
  void SetCursorCell(Cell cell);
  // Tells assistive technology that a cell's kind changed.
  void AnnounceCellChanged(Cell cell);
  // The description screen readers read with the area: `first` until the focus
  // first leaves the area, `after` from then on, so that a long text is spoken
  // once a run and not at every return to the level.
  void SetAccessibleDescriptions(const QString& first, const QString& after);

  // Cells shown over the picture as a tool will store them, never drawn into it:
  // each as the square of its code's kind (white for a code no kind has) with
  // every other pixel of its fill grey, a later one of the same cell over an
  // earlier one. Repaints only the squares whose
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

  // The zoom: each pixel of the picture is shown as zoom x zoom logical pixels
  // (ZoomSteps; 1 at first, the picture as it is).
  double Zoom() const { return view_.Zoom(); }
  // Shows the picture at `zoom`, keeping what lies at `anchor`, a point of the
  // area (by default the middle of the grid's part in view), in place; while the cell cursor is shown, it
  // stays in view. Ends the following of the area's size (SetFitToArea).
  void SetZoom(double zoom, std::optional<QPointF> anchor = std::nullopt);
  // One step of ZoomSteps larger (1) or smaller (-1), as Ctrl+Plus and Ctrl+Minus.
  void ZoomBy(int steps, std::optional<QPointF> anchor = std::nullopt);
  // While on, the zoom follows the area's size: the largest step at which the
  // whole grid fits (ZoomToFit).
  void SetFitToArea(bool on);
  bool FitsToArea() const { return fitToArea_; }
  // The scrolled distance, in logical pixels from the grid's top-left corner.
  QPoint Scroll() const { return view_.Scroll(); }
  // The picture's pixel at a point of the area, and the area's pixels that a
  // rectangle of picture pixels covers.
  QPoint PicturePoint(QPointF point) const { return view_.ToPicture(point); }
  QRect AreaRect(const QRect& picture) const { return view_.ToView(picture); }

 signals:
  // A button went down; the second press of a double-click is reported too.
  // `buttons` is every button held after the press, `modifiers` the keys held
  // with it; x and y are the pixel of the picture under the pointer, relative to
  // its top-left pixel (at zoom 1 and unscrolled, the area's).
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
  // The zoom changed, to `zoom`.
  void ZoomChanged(double zoom);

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
  void resizeEvent(QResizeEvent* event) override;
  // Ctrl+wheel zooms at the pointer; the wheel scrolls, with Shift across.
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Draws the picture and what lies over it where `region`, in picture pixels,
  // needs it, with `painter` set to draw in picture pixels.
  void PaintPicture(QPainter& painter, const QRegion& region);
  // Sets the view's size from the area's, showing the scroll bars where the grid
  // does not fit, and the zoom where it follows the area's size.
  void LayOutView();
  // Applies a new zoom or scroll: the scroll bars follow, the area repaints.
  void ViewChanged(double zoomBefore);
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
  CanvasViewport view_;
  bool fitToArea_ = false;
  // Made when the picture first needs scrolling, so that an area that never
  // scrolls has no children.
  QScrollBar* horizontal_ = nullptr;
  QScrollBar* vertical_ = nullptr;
  // A Ctrl+wheel's turn not yet a whole step, in eighths of a degree.
  int wheelZoom_ = 0;
  // The description from the focus's first leaving on (SetAccessibleDescriptions);
  // empty once it is set.
  QString laterDescription_;
};

}  // namespace leveleditor
