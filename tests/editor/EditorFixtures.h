#pragma once
// What the editor window tests share: the colours, grid, picture and file bytes
// they expect, written out here rather than taken from the program; the window
// with its controls found by name and a mouse that presses and drags; a watcher
// that answers message boxes.

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "LevelGrid.h"
#include "ScratchDirectory.h"
#include "TImage.h"
#include "TestLevel.h"
#include "Unit1.h"

namespace editortest {

using namespace leveleditor;

using testsupport::Columns;
using testsupport::Rows;

inline const QRgb White = qRgb(255, 255, 255);
inline const QRgb Black = qRgb(0, 0, 0);
inline const QRgb Red = qRgb(255, 0, 0);
inline const QRgb Yellow = qRgb(255, 255, 0);
inline const QRgb Blue = qRgb(0, 0, 255);
inline const QRgb DarkGreen = qRgb(0, 128, 0);

struct SquareColours {
  QRgb outline;
  QRgb fill;
};

// The colours a cell holding `code` is drawn in; a code no kind has gets a colour
// that no square is ever drawn in, so that a comparison with it fails.
inline SquareColours ColoursOfCode(int code) {
  switch (code) {
    case 0: return {White, White};
    case 5: return {Black, Yellow};
    case 9: return {Black, Red};
    case 13: return {Blue, DarkGreen};
    default: return {qRgb(1, 2, 3), qRgb(1, 2, 3)};
  }
}

inline QString Colour(QRgb rgb) {
  return QStringLiteral("(%1, %2, %3)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

using CellSet = std::set<std::pair<int, int>>;

// The grid the test expects: a blank level with its ring of walls, then whatever
// the test painted.
class ExpectedGrid {
 public:
  ExpectedGrid() {
    for (int c = 0; c < Columns; ++c) {
      for (int r = 0; r < Rows; ++r) codes_[c][r] = (c == 0 || c == Columns - 1 || r == 0 || r == Rows - 1) ? 9 : 0;
    }
  }
  int& operator()(int column, int row) { return codes_.at(column).at(row); }
  int at(int column, int row) const { return codes_.at(column).at(row); }

  // The first cell where the program's grid differs from this one, as text.
  QString DifferenceFromLevel() const {
    for (int r = 0; r < Rows; ++r) {
      for (int c = 0; c < Columns; ++c) {
        if (GetCell(c, r) != codes_[c][r]) {
          return QStringLiteral("cell (%1, %2) holds %3, expected %4")
              .arg(c)
              .arg(r)
              .arg(GetCell(c, r))
              .arg(codes_[c][r]);
        }
      }
    }
    return {};
  }

  // The cells where the program's grid differs from this one.
  CellSet CellsChangedInLevel() const {
    CellSet changed;
    for (int c = 0; c < Columns; ++c) {
      for (int r = 0; r < Rows; ++r) {
        if (GetCell(c, r) != codes_[c][r]) changed.insert({c, r});
      }
    }
    return changed;
  }

  // The level file of this grid, as TestLevel builds it.
  QByteArray FileBytes() const {
    testsupport::TestLevel level;
    for (int r = 0; r < Rows; ++r) {
      for (int c = 0; c < Columns; ++c) level.Set(c, r, codes_[c][r]);
    }
    return QByteArray::fromStdString(level.Bytes());
  }

 private:
  std::array<std::array<int, Rows>, Columns> codes_{};
};

// The program's grid, as the tests write grids.
inline ExpectedGrid CurrentLevel() {
  ExpectedGrid grid;
  for (int c = 0; c < Columns; ++c) {
    for (int r = 0; r < Rows; ++r) grid(c, r) = GetCell(c, r);
  }
  return grid;
}

// Whether two grids are the same level: the same file bytes.
inline bool SameLevel(const ExpectedGrid& a, const ExpectedGrid& b) { return a.FileBytes() == b.FileBytes(); }

// A cell, and the pixel at its centre.
struct At {
  int column;
  int row;
};
inline QPoint Centre(At cell) { return {cell.column * 10 + 5, cell.row * 10 + 5}; }

// The radio buttons of the kinds, in their order, and the kinds' codes.
inline const std::array<const char*, 4> KindButtons{"RBMauer", "RBGold", "RBSchlange", "RBleer"};
inline const std::array<int, 4> KindCodes{9, 5, 13, 0};

// A rectangle of cells, both corners included.
struct Rect {
  int left, top, right, bottom;
  bool Contains(int c, int r) const { return c >= left && c <= right && r >= top && r <= bottom; }
};

inline void Mirror(ExpectedGrid& grid, Rect rect, bool leftToRight) {
  const ExpectedGrid before = grid;
  for (int c = rect.left; c <= rect.right; ++c) {
    for (int r = rect.top; r <= rect.bottom; ++r) {
      grid(c, r) = leftToRight ? before.at(rect.left + rect.right - c, r) : before.at(c, rect.top + rect.bottom - r);
    }
  }
}

inline void FillRect(ExpectedGrid& grid, Rect rect, int code, bool outline) {
  for (int c = rect.left; c <= rect.right; ++c) {
    for (int r = rect.top; r <= rect.bottom; ++r) {
      if (!outline || c == rect.left || c == rect.right || r == rect.top || r == rect.bottom) grid(c, r) = code;
    }
  }
}

// The cells of `rect` moved by (dc, dr): the place left empty, the cells put down
// where they lie on the grid.
inline void MoveRect(ExpectedGrid& grid, Rect rect, int dc, int dr) {
  const ExpectedGrid before = grid;
  FillRect(grid, rect, 0, false);
  for (int c = rect.left; c <= rect.right; ++c) {
    for (int r = rect.top; r <= rect.bottom; ++r) {
      const int tc = c + dc, tr = r + dr;
      if (tc >= 0 && tc < Columns && tr >= 0 && tr < Rows) grid(tc, tr) = before.at(c, r);
    }
  }
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Where the 100 pixels of a cell's square differ from what `want(dx, dy)` gives
// for the pixel at (dx, dy) within the square; a pixel it gives nothing for is
// left out. `cell` names the square in the message.
template <typename Want>
QString SquarePixelsMismatch(const QImage& picture, int column, int row, const QString& cell, Want want) {
  for (int dy = 0; dy < 10; ++dy) {
    for (int dx = 0; dx < 10; ++dx) {
      const std::optional<QRgb> wanted = want(dx, dy);
      const int x = column * 10 + dx, y = row * 10 + dy;
      if (wanted && picture.pixel(x, y) != *wanted) {
        return QStringLiteral("pixel (%1, %2) of %3 (%4, %5) is %6, expected %7")
            .arg(x)
            .arg(y)
            .arg(cell)
            .arg(column)
            .arg(row)
            .arg(Colour(picture.pixel(x, y)), Colour(*wanted));
      }
    }
  }
  return {};
}

inline bool OnRing(int dx, int dy) { return dx == 0 || dy == 0 || dx == 9 || dy == 9; }

// Where the 100 pixels of a cell's square differ from a ring in `outline` around
// an 8 x 8 inside in `fill`.
inline QString SquareMismatch(const QImage& picture, int column, int row, QRgb outline, QRgb fill) {
  return SquarePixelsMismatch(picture, column, row, QStringLiteral("cell"),
                              [&](int dx, int dy) -> std::optional<QRgb> { return OnRing(dx, dy) ? outline : fill; });
}

// The grey of a preview's squares, and where a square shown as a preview differs
// from the kind's outline ring around its fill, with every pixel of the fill whose
// coordinates in the square add up to an odd number grey (the ring left out where
// `withRing` is false).
inline const QRgb PreviewGrey = qRgb(128, 128, 128);
inline QString PreviewSquareMismatch(const QImage& picture, int column, int row, QRgb outline, QRgb fill,
                                     bool withRing = true) {
  return SquarePixelsMismatch(picture, column, row, QStringLiteral("the previewed cell"),
                              [&](int dx, int dy) -> std::optional<QRgb> {
                                if (OnRing(dx, dy)) return withRing ? std::optional(outline) : std::nullopt;
                                return (dx + dy) % 2 == 1 ? PreviewGrey : fill;
                              });
}

// Where the picture differs from what the program's grid says it must show: every
// cell's 100 pixels in its kind's colours, every pixel beyond the grid white.
inline QString PictureMismatchWithLevel(const QImage& picture) {
  if (picture.size() != QSize(688, 433)) return QStringLiteral("the picture is not 688 x 433");
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      QRgb want = White;
      if (x < Columns * 10 && y < Rows * 10) {
        const SquareColours colours = ColoursOfCode(GetCell(x / 10, y / 10));
        const bool ring = x % 10 == 0 || x % 10 == 9 || y % 10 == 0 || y % 10 == 9;
        want = ring ? colours.outline : colours.fill;
      }
      if (picture.pixel(x, y) != want) {
        return QStringLiteral("pixel (%1, %2) is %3, expected %4")
            .arg(x)
            .arg(y)
            .arg(Colour(picture.pixel(x, y)), Colour(want));
      }
    }
  }
  return {};
}

// A picture of cells as the editor draws them (rows of codes, the top row first),
// each of its 10 x 10 squares made `scale` times larger, written here rather than
// taken from the program's drawing code.
inline QImage PictureOfCells(const std::vector<std::vector<int>>& rows, int scale = 1) {
  const int side = 10 * scale;
  QImage picture(static_cast<int>(rows.front().size()) * side, static_cast<int>(rows.size()) * side,
                 QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const SquareColours colours =
          ColoursOfCode(rows[static_cast<std::size_t>(y / side)][static_cast<std::size_t>(x / side)]);
      const int px = x % side / scale, py = y % side / scale;
      const bool ring = px == 0 || px == 9 || py == 0 || py == 9;
      picture.setPixel(x, y, ring ? colours.outline : colours.fill);
    }
  }
  return picture;
}

// The rows of codes of a whole grid, for PictureOfCells.
inline std::vector<std::vector<int>> RowsOf(const ExpectedGrid& grid) {
  std::vector<std::vector<int>> rows(Rows, std::vector<int>(Columns));
  for (int r = 0; r < Rows; ++r) {
    for (int c = 0; c < Columns; ++c) rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = grid.at(c, r);
  }
  return rows;
}

// A picture as PNG bytes, as programs put pictures on the clipboard.
inline QByteArray PngOf(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

// Where the cells a one-move drag painted differ from a gapless straight line
// between the cells of its two events: one cell for each step along the longer
// axis, both ends included, each within half a cell of the ideal line.
inline QString LineMismatch(std::pair<int, int> from, std::pair<int, int> to, const CellSet& painted) {
  const int dc = to.first - from.first, dr = to.second - from.second;
  const bool byColumn = std::abs(dc) >= std::abs(dr);
  const int steps = std::max(std::abs(dc), std::abs(dr));
  if (!painted.contains(from) || !painted.contains(to)) return QStringLiteral("an end of the line is not painted");
  if (painted.size() != static_cast<std::size_t>(steps) + 1) {
    return QStringLiteral("%1 cells painted, expected %2").arg(painted.size()).arg(steps + 1);
  }
  std::set<int> stepsSeen;
  for (const auto& [c, r] : painted) {
    const int major = byColumn ? c - from.first : r - from.second;
    const int majorDelta = byColumn ? dc : dr;
    const int step = majorDelta < 0 ? -major : major;
    if (step < 0 || step > steps) return QStringLiteral("cell (%1, %2) lies beyond the line's ends").arg(c).arg(r);
    const double minorStart = byColumn ? from.second : from.first;
    const double ideal = minorStart + (steps == 0 ? 0.0 : static_cast<double>(byColumn ? dr : dc) * step / steps);
    const int minor = byColumn ? r : c;
    if (std::abs(minor - ideal) > 0.5) return QStringLiteral("cell (%1, %2) is off the line").arg(c).arg(r);
    stepsSeen.insert(step);
  }
  if (stepsSeen.size() != static_cast<std::size_t>(steps) + 1)
    return QStringLiteral("a step of the line has two cells");
  return {};
}

// The editor window with its controls found by name, and the buttons the test's
// mouse holds down.
struct Window {
  TForm1 form;
  TImage* image = form.findChild<TImage*>(QStringLiteral("Image1"));
  QLineEdit* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
  QPushButton* save = form.findChild<QPushButton*>(QStringLiteral("BSpeichern"));
  QPushButton* end = form.findChild<QPushButton*>(QStringLiteral("BEnde"));
  Qt::MouseButtons held;

  bool Complete() const { return image && image->Picture() && edit && save && end; }
  const QImage& Picture() const { return image->Picture()->Image(); }

  // Shows the window and waits, bounded, until the platform has made it active.
  bool ShowActive() {
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
  }
  // Writes `level` to the file `name` in `folder`, shows the window and opens the
  // file in it (one step); true when the window then holds that level.
  bool ShowOpened(const QTemporaryDir& folder, const QString& name, const ExpectedGrid& level) {
    const QString file = QDir(folder.path()).filePath(name);
    if (!folder.isValid() || !Complete() || !WriteAll(file, level.FileBytes()) || !ShowActive()) return false;
    form.OpenLevel(file);
    return SameLevel(CurrentLevel(), level);
  }

  // Clicks a radio button on its indicator, as a user does; true when it is checked then.
  bool Choose(const char* radioButton) {
    auto* button = form.findChild<QRadioButton*>(QString::fromLatin1(radioButton));
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    return button->isChecked();
  }

  void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(image->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(image, &event);
  }
  void Press(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    held |= button;
    Send(QEvent::MouseButtonPress, button, held, at, modifiers);
  }
  // The second press of a double-click, which Qt delivers as a double-click event only.
  void SecondPressOfDoubleClick(Qt::MouseButton button, QPoint at) {
    held |= button;
    Send(QEvent::MouseButtonDblClick, button, held, at);
  }
  void Release(Qt::MouseButton button, QPoint at) {
    held &= ~Qt::MouseButtons(button);
    Send(QEvent::MouseButtonRelease, button, held, at);
  }
  void Move(QPoint at) { Send(QEvent::MouseMove, Qt::NoButton, held, at); }

  void TypeLevelName(const QString& name) {
    edit->selectAll();
    QTest::keyClicks(edit, name);
  }
};

// Clicks "Ende" inside the event loop that it ends, as in the program, and returns
// that loop's status. (An exit outside any loop would end every later modal box
// and dialog of the test run at once.)
inline int ClickEnde(Window& w) {
  QTimer::singleShot(0, &w.form, [&w] { QTest::mouseClick(w.end, Qt::LeftButton); });
  return QCoreApplication::exec();
}

// Sends a drag onto the window and, where the window takes it, the drop; returns
// whether the window accepted the drag.
inline bool DragAndDrop(TForm1& form, QMimeData* data) {
  const QPoint at(200, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  return drop.isAccepted();
}

// Watches for message boxes while it lives: records each one shown and answers it
// with its OK button from a zero timer, which runs in the box's own event loop.
class MessageBoxWatcher : public QObject {
 public:
  struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
  };

  MessageBoxWatcher() { qApp->installEventFilter(this); }
  ~MessageBoxWatcher() override { qApp->removeEventFilter(this); }

  QList<Seen> seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
      QTimer::singleShot(0, this, [this] { AnswerActiveBox(); });
    }
    return false;
  }

 private:
  void AnswerActiveBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      seen.append({QStringLiteral("(no modal box)"), {}, QMessageBox::NoIcon, {}, false});
      return;
    }
    seen.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->isModal()});
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->reject();
    }
  }
};

inline QString TextOf(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  return {};
}

// An object whose every user event throws, standing for any event processing
// that lets an error out.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("Fehler beim Verarbeiten");
    return QObject::event(event);
  }
};

inline const QString ProgramTitle = QStringLiteral("Editortests");  // this executable is EditorTests

}  // namespace editortest
