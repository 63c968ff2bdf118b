// The selection and what acts on it, through real Qt events: selecting with
// Ctrl+drag and with the keys (A, Ctrl+A), copying, cutting, emptying, moving,
// mirroring, filling and outlining the selection, pasting a part of a level and
// replacing one kind everywhere. After each, the grid is what a model written out
// here says, the picture a fresh drawing of the grid, and one undo brings the
// level back exactly.

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>
#include <optional>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"

using namespace editortest;

namespace {

// A level with something in most cells, so that a move or a mirror shows: the
// codes follow a fixed pattern, with the ring of walls.
ExpectedGrid PatternLevel() {
  ExpectedGrid grid;
  const std::array<int, 4> codes{0, 5, 9, 13};
  for (int c = 1; c < Columns - 1; ++c) {
    for (int r = 1; r < Rows - 1; ++r) grid(c, r) = codes[static_cast<std::size_t>((c * 7 + r * 3 + c * r) % 5 % 4)];
  }
  return grid;
}

const QRgb Magenta = qRgb(255, 0, 255);

// The text of cells as `lvl show` writes them.
char CellChar(int code) {
  switch (code) {
    case 9: return '#';
    case 5: return '$';
    case 13: return 'S';
    default: return '.';
  }
}

QByteArray TextOfRect(const ExpectedGrid& grid, Rect rect) {
  QByteArray text;
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c) text += CellChar(grid.at(c, r));
    text += '\n';
  }
  return text;
}

struct SelectionWindow : Window {
  QTemporaryDir directory;
  ExpectedGrid level = PatternLevel();

  bool Ready() { return ShowOpened(directory, QStringLiteral("Pattern.lvl"), level); }
  QImage Shown() const { return image->grab(QRect(0, 0, 688, 433)).toImage().convertToFormat(QImage::Format_RGB32); }
  QImage Drawn() const { return Picture().convertToFormat(QImage::Format_RGB32); }
  // The keyboard on the level, its cursor at `at`.
  void CursorTo(At at) {
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::keyClick(image, Qt::Key_Home);
    QTest::keyClick(image, Qt::Key_PageUp);
    for (int c = 0; c < at.column; ++c) QTest::keyClick(image, Qt::Key_Right);
    for (int r = 0; r < at.row; ++r) QTest::keyClick(image, Qt::Key_Down);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(image, key, modifiers); }
  // Selects with the keys: the mark at one corner, A at the other.
  void SelectByKeys(Rect rect) {
    CursorTo({rect.left, rect.top});
    Key(Qt::Key_M);
    CursorTo({rect.right, rect.bottom});
    Key(Qt::Key_A);
  }
  // The screen with no rings of the cursor: the focus elsewhere.
  QImage ShownWithoutCursor() {
    end->setFocus();
    return Shown();
  }
};

// Where the screen's frame of a selection differs from two magenta rings, one
// over the outer pixels of the rectangle's squares and one just outside them
// (where that lies on the area).
QString FrameMismatch(const QImage& shown, Rect rect) {
  const int x0 = rect.left * 10, y0 = rect.top * 10, x1 = rect.right * 10 + 9, y1 = rect.bottom * 10 + 9;
  for (int ring = 0; ring < 2; ++ring) {
    const int l = x0 - ring, t = y0 - ring, r = x1 + ring, b = y1 + ring;
    for (int x = l; x <= r; ++x) {
      for (const int y : {t, b}) {
        if (x < 0 || y < 0) continue;
        if (shown.pixel(x, y) != Magenta) return QStringLiteral("pixel (%1, %2) is not magenta").arg(x).arg(y);
      }
    }
    for (int y = t; y <= b; ++y) {
      for (const int x : {l, r}) {
        if (x < 0 || y < 0) continue;
        if (shown.pixel(x, y) != Magenta) return QStringLiteral("pixel (%1, %2) is not magenta").arg(x).arg(y);
      }
    }
  }
  return {};
}

// Checks the grid against the model, the picture against the grid, and that one
// undo brings back `before` exactly.
#define CHECK_STEP(w, model, before)                              \
  do {                                                            \
    QCOMPARE((model).DifferenceFromLevel(), QString());           \
    QCOMPARE(PictureMismatchWithLevel((w).Picture()), QString()); \
    (w).form.Undo();                                              \
    QCOMPARE((before).DifferenceFromLevel(), QString());          \
    QCOMPARE(PictureMismatchWithLevel((w).Picture()), QString()); \
  } while (false)

}  // namespace

class SelectionTest : public WatchedTest {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }

  // A selection made with the mouse or the keys shows as its frame, changes no
  // cell, and Escape drops it, leaving the screen as the picture.
  void select_data() {
    QTest::addColumn<QString>("how");  // "drag", "keys", "cell", "all"
    QTest::addColumn<QPoint>("from");  // the press's pixel, or the mark's cell
    QTest::addColumn<QPoint>("to");    // the release's pixel, or the cursor's cell
    QTest::addColumn<QRect>("cells");  // the selection: left, top, right, bottom
    const auto cells = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    // clang-format off
    QTest::newRow("drag right and down") << "drag" << Centre({3, 4}) << Centre({14, 8}) << cells(3, 4, 14, 8);
    QTest::newRow("drag left and up") << "drag" << Centre({14, 8}) << Centre({3, 4}) << cells(3, 4, 14, 8);
    QTest::newRow("drag right and up") << "drag" << Centre({3, 8}) << Centre({14, 4}) << cells(3, 4, 14, 8);
    QTest::newRow("drag left and down") << "drag" << Centre({14, 4}) << Centre({3, 8}) << cells(3, 4, 14, 8);
    QTest::newRow("released beyond the right") << "drag" << Centre({60, 5}) << QPoint(900, 55) << cells(60, 5, 67, 5);
    QTest::newRow("released above and left") << "drag" << Centre({5, 5}) << QPoint(-40, -40) << cells(0, 0, 5, 5);
    QTest::newRow("released below") << "drag" << Centre({30, 30}) << QPoint(305, 600) << cells(30, 30, 30, 39);
    QTest::newRow("mark and A") << "keys" << QPoint(20, 3) << QPoint(9, 12) << cells(9, 3, 20, 12);
    QTest::newRow("A without a mark") << "cell" << QPoint() << QPoint(33, 17) << cells(33, 17, 33, 17);
    QTest::newRow("Ctrl+A") << "all" << QPoint() << QPoint() << cells(0, 0, 67, 39);
    // clang-format on
  }
  void select() {
    QFETCH(QString, how);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, cells);
    SelectionWindow w;
    QVERIFY(w.Ready());
    if (how == QStringLiteral("drag")) {
      w.Press(Qt::LeftButton, from, Qt::ControlModifier);
      w.Move((from + to) / 2);
      w.Move(to);
      w.Release(Qt::LeftButton, to);
    } else if (how == QStringLiteral("keys")) {
      w.CursorTo({from.x(), from.y()});
      w.Key(Qt::Key_M);
      w.CursorTo({to.x(), to.y()});
      w.Key(Qt::Key_A);
    } else if (how == QStringLiteral("cell")) {
      w.CursorTo({to.x(), to.y()});
      w.Key(Qt::Key_A);
    } else {
      w.Key(Qt::Key_A, Qt::ControlModifier);
    }
    QVERIFY(SameLevel(CurrentLevel(), w.level));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    const Rect rect{cells.left(), cells.top(), cells.right(), cells.bottom()};
    QCOMPARE(FrameMismatch(w.ShownWithoutCursor(), rect), QString());
    // Copying it puts its cells on the clipboard as text, a row a line.
    w.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().toLatin1(), TextOfRect(w.level, rect));
    const QImage picture =
        QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), "PNG");
    QCOMPARE(picture.size(), QSize((rect.right - rect.left + 1) * 10, (rect.bottom - rect.top + 1) * 10));
    w.Key(Qt::Key_Escape);
    QVERIFY(w.ShownWithoutCursor() == w.Drawn());
    // Without a selection, Ctrl+C copies the whole level again.
    w.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().toLatin1(), TextOfRect(w.level, {0, 0, Columns - 1, Rows - 1}));
  }

  // Escape while a Ctrl+drag goes on brings back the selection as it was before.
  void escapeDuringASelectingDrag() {
    SelectionWindow w;
    QVERIFY(w.Ready());
    w.SelectByKeys({2, 2, 4, 4});
    w.Press(Qt::LeftButton, Centre({10, 10}), Qt::ControlModifier);
    w.Move(Centre({20, 20}));
    QCOMPARE(FrameMismatch(w.Shown(), {10, 10, 20, 20}), QString());
    w.Key(Qt::Key_Escape);
    w.Move(Centre({25, 25}));
    w.Release(Qt::LeftButton, Centre({25, 25}));
    QVERIFY(SameLevel(CurrentLevel(), w.level));
    QCOMPARE(FrameMismatch(w.ShownWithoutCursor(), {2, 2, 4, 4}), QString());
  }

  // What acts on a selection acts on its cells only, as one step.
  void edits_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QRect>("cells");
    const QRect middle(QPoint(10, 5), QPoint(21, 9));
    const QRect corner(QPoint(0, 0), QPoint(6, 3));
    const QRect edge(QPoint(60, 30), QPoint(67, 39));
    for (const char* edit : {"cut", "delete", "mirror left-right", "mirror top-bottom", "fill", "outline"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1 in the middle").arg(edit))) << edit << middle;
      QTest::newRow(qPrintable(QStringLiteral("%1 at a corner").arg(edit))) << edit << corner;
      QTest::newRow(qPrintable(QStringLiteral("%1 at an edge").arg(edit))) << edit << edge;
    }
  }
  void edits() {
    QFETCH(QString, edit);
    QFETCH(QRect, cells);
    SelectionWindow w;
    QVERIFY(w.Ready());
    QVERIFY(w.Choose("RBSchlange"));
    const Rect rect{cells.left(), cells.top(), cells.right(), cells.bottom()};
    w.SelectByKeys(rect);
    ExpectedGrid model = w.level;
    if (edit == QStringLiteral("cut")) {
      w.Key(Qt::Key_X, Qt::ControlModifier);
      QCOMPARE(QGuiApplication::clipboard()->text().toLatin1(), TextOfRect(w.level, rect));
      FillRect(model, rect, 0, false);
    } else if (edit == QStringLiteral("delete")) {
      w.Key(Qt::Key_Delete);
      FillRect(model, rect, 0, false);
    } else if (edit.startsWith(QStringLiteral("mirror"))) {
      const bool leftRight = edit.endsWith(QStringLiteral("left-right"));
      w.Key(leftRight ? Qt::Key_H : Qt::Key_V, Qt::ShiftModifier);
      Mirror(model, rect, leftRight);
    } else {
      const bool outline = edit == QStringLiteral("outline");
      w.Key(outline ? Qt::Key_O : Qt::Key_R);
      FillRect(model, rect, 13, outline);
    }
    QCOMPARE(FrameMismatch(w.ShownWithoutCursor(), rect), QString());
    CHECK_STEP(w, model, w.level);
  }

  // A left drag that starts inside the selection moves its cells, shown while
  // dragged, placed at the release (cut at the edge); Escape during it cancels.
  void move_data() {
    QTest::addColumn<QRect>("cells");
    QTest::addColumn<QPoint>("grab");  // the press's cell
    QTest::addColumn<QPoint>("drop");  // the release's pixel
    QTest::addColumn<bool>("escape");
    const QRect room(QPoint(10, 10), QPoint(17, 14));
    // clang-format off
    QTest::newRow("right and down") << room << QPoint(12, 11) << Centre({30, 20}) << false;
    QTest::newRow("left and up") << room << QPoint(17, 14) << Centre({5, 3}) << false;
    QTest::newRow("onto its own place, partly") << room << QPoint(10, 10) << Centre({13, 12}) << false;
    QTest::newRow("over the right edge") << room << QPoint(10, 12) << Centre({64, 12}) << false;
    QTest::newRow("released beyond the bottom") << room << QPoint(10, 10) << QPoint(105, 900) << false;
    QTest::newRow("Escape") << room << QPoint(12, 11) << Centre({30, 20}) << true;
    QTest::newRow("back where it was") << room << QPoint(12, 11) << Centre({12, 11}) << false;
    // clang-format on
  }
  void move() {
    QFETCH(QRect, cells);
    QFETCH(QPoint, grab);
    QFETCH(QPoint, drop);
    QFETCH(bool, escape);
    SelectionWindow w;
    QVERIFY(w.Ready());
    const Rect rect{cells.left(), cells.top(), cells.right(), cells.bottom()};
    w.SelectByKeys(rect);
    const At to{std::clamp(drop.x() / 10, 0, Columns - 1), std::clamp(drop.y() / 10, 0, Rows - 1)};
    const int dc = to.column - grab.x(), dr = to.row - grab.y();
    ExpectedGrid model = w.level;
    if (!escape) MoveRect(model, rect, dc, dr);

    w.Press(Qt::LeftButton, Centre({grab.x(), grab.y()}));
    w.Move(drop);
    QVERIFY(SameLevel(CurrentLevel(), w.level));  // shown only, until the release
    if (!escape && (dc != 0 || dr != 0)) {
      // The screen shows the moved cells where they will lie: every square of the
      // moved rectangle on the grid in its kind's colours, marked as a preview.
      const QImage shown = w.Shown();
      for (int c = std::max(rect.left + dc, 0); c <= std::min(rect.right + dc, Columns - 1); ++c) {
        for (int r = std::max(rect.top + dr, 0); r <= std::min(rect.bottom + dr, Rows - 1); ++r) {
          const SquareColours colours = ColoursOfCode(model.at(c, r));
          // The frame of the selection lies over the rings of its outer squares.
          QCOMPARE(PreviewSquareMismatch(shown, c, r, colours.outline, colours.fill, false), QString());
        }
      }
    }
    if (escape) w.Key(Qt::Key_Escape);
    w.Release(Qt::LeftButton, drop);
    if (escape || (dc == 0 && dr == 0)) {
      QVERIFY(SameLevel(CurrentLevel(), w.level));
      QCOMPARE(FrameMismatch(w.ShownWithoutCursor(), rect), QString());
      return;
    }
    const Rect moved{std::max(rect.left + dc, 0), std::max(rect.top + dr, 0), std::min(rect.right + dc, Columns - 1),
                     std::min(rect.bottom + dr, Rows - 1)};
    QCOMPARE(FrameMismatch(w.ShownWithoutCursor(), moved), QString());
    QVERIFY(w.ShownWithoutCursor().copy(0, 0, 680, 400) != w.Drawn().copy(0, 0, 680, 400));  // the frame
    CHECK_STEP(w, model, w.level);
  }

  // A part of a level pasted floats at the cursor, moves with the arrows, and is
  // placed by Return, cut where it would stand outside the grid; offered as text,
  // or as a picture alone.
  void pasteAPart_data() {
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QPoint>("shift");  // arrow presses: columns right, rows down (negative: left, up)
    QTest::addColumn<bool>("picture");  // offered as a PNG picture, without text
    // clang-format off
    QTest::newRow("in the middle") << QPoint(20, 20) << QPoint(0, 0) << false;
    QTest::newRow("moved by the arrows") << QPoint(20, 20) << QPoint(3, -2) << false;
    QTest::newRow("at the top-left corner") << QPoint(3, 3) << QPoint(-5, -5) << false;
    QTest::newRow("at the right edge") << QPoint(65, 10) << QPoint(0, 0) << false;
    QTest::newRow("at the bottom edge") << QPoint(10, 38) << QPoint(0, 1) << false;
    QTest::newRow("at the bottom-right corner") << QPoint(66, 38) << QPoint(0, 0) << false;
    QTest::newRow("pushed beyond the corner") << QPoint(66, 38) << QPoint(2, 2) << false;
    QTest::newRow("a picture, in the middle") << QPoint(20, 20) << QPoint(1, 1) << true;
    QTest::newRow("a picture, at the bottom-right corner") << QPoint(66, 38) << QPoint(0, 0) << true;
    // clang-format on
  }
  void pasteAPart() {
    QFETCH(QPoint, cursor);
    QFETCH(QPoint, shift);
    QFETCH(bool, picture);
    SelectionWindow w;
    QVERIFY(w.Ready());
    // Four columns and three rows.
    const std::vector<std::vector<int>> part{{9, 5, 13, 0}, {5, 5, 5, 5}, {13, 13, 0, 0}};
    auto* data = new QMimeData;
    if (picture) {
      data->setData(QStringLiteral("image/png"), PngOf(PictureOfCells(part)));
    } else {
      data->setText(QStringLiteral("#$S.\n$$$$\nSS..\n"));
    }
    QGuiApplication::clipboard()->setMimeData(data);
    w.CursorTo({cursor.x(), cursor.y()});
    w.Key(Qt::Key_V, Qt::ControlModifier);
    for (int i = 0; i < std::abs(shift.x()); ++i) w.Key(shift.x() < 0 ? Qt::Key_Left : Qt::Key_Right);
    for (int i = 0; i < std::abs(shift.y()); ++i) w.Key(shift.y() < 0 ? Qt::Key_Up : Qt::Key_Down);
    QVERIFY(SameLevel(CurrentLevel(), w.level));  // floating, not stored
    const int left = std::clamp(cursor.x() + shift.x(), 0, Columns - 1);
    const int top = std::clamp(cursor.y() + shift.y(), 0, Rows - 1);
    ExpectedGrid model = w.level;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (left + c < Columns && top + r < Rows) {
          model(left + c, top + r) = part[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        }
      }
    }
    // Shown on the screen only, each square marked as a preview, also where it
    // changes nothing.
    const QImage shown = w.ShownWithoutCursor();
    for (int c = left; c < std::min(left + 4, Columns); ++c) {
      for (int r = top; r < std::min(top + 3, Rows); ++r) {
        const SquareColours colours = ColoursOfCode(model.at(c, r));
        QCOMPARE(PreviewSquareMismatch(shown, c, r, colours.outline, colours.fill), QString());
      }
    }
    w.image->setFocus();
    w.Key(Qt::Key_Return);
    if (SameLevel(model, w.level)) {
      QVERIFY(SameLevel(CurrentLevel(), w.level));
      return;
    }
    CHECK_STEP(w, model, w.level);
  }

  // A floating part is dropped by Escape, and placed by a click where the click is.
  void pasteAPartWithThePointer() {
    SelectionWindow w;
    QVERIFY(w.Ready());
    QGuiApplication::clipboard()->setText(QStringLiteral("SS\nSS\n"));
    w.CursorTo({5, 5});
    w.Key(Qt::Key_V, Qt::ControlModifier);
    w.Key(Qt::Key_Escape);
    QVERIFY(SameLevel(CurrentLevel(), w.level));
    QVERIFY(w.ShownWithoutCursor() == w.Drawn());
    w.CursorTo({5, 5});
    w.Key(Qt::Key_V, Qt::ControlModifier);
    w.Move(Centre({40, 30}));  // hovering, no button held
    w.Press(Qt::LeftButton, Centre({40, 30}));
    w.Release(Qt::LeftButton, Centre({40, 30}));
    QCOMPARE(w.image->CursorCell(), (Cell{40, 30}));  // the click moved the cursor, as a press does
    ExpectedGrid model = w.level;
    FillRect(model, {40, 30, 41, 31}, 13, false);
    CHECK_STEP(w, model, w.level);
  }

  // E: every cell of the cursor cell's kind takes the chosen kind, in the
  // selection where there is one; the same kind changes nothing and makes no step.
  void replace_data() {
    QTest::addColumn<int>("kind");       // the radio button chosen
    QTest::addColumn<QPoint>("cursor");  // the cell whose kind is replaced
    QTest::addColumn<QRect>("within");   // the selection; null for none
    QTest::addColumn<int>("holds");      // the code of the cursor's cell
    // clang-format off
    QTest::newRow("gold to walls everywhere") << 0 << QPoint(1, 1) << QRect() << 5;
    QTest::newRow("empty to snake everywhere") << 2 << QPoint(2, 1) << QRect() << 0;
    QTest::newRow("walls to empty, the border too") << 3 << QPoint(0, 0) << QRect() << 9;
    QTest::newRow("gold to snake in a selection") << 2 << QPoint(1, 1) << QRect(QPoint(0, 0), QPoint(20, 10)) << 5;
    QTest::newRow("the same kind") << 1 << QPoint(1, 1) << QRect() << 5;
    // clang-format on
  }
  void replace() {
    QFETCH(int, kind);
    QFETCH(QPoint, cursor);
    QFETCH(QRect, within);
    QFETCH(int, holds);
    SelectionWindow w;
    QVERIFY(w.Ready());
    QVERIFY(w.Choose(KindButtons[static_cast<std::size_t>(kind)]));
    const int to = KindCodes[static_cast<std::size_t>(kind)];
    const Rect area = within.isNull() ? Rect{0, 0, Columns - 1, Rows - 1}
                                      : Rect{within.left(), within.top(), within.right(), within.bottom()};
    if (!within.isNull()) w.SelectByKeys(area);
    w.CursorTo({cursor.x(), cursor.y()});
    const int from = w.level.at(cursor.x(), cursor.y());
    QCOMPARE(from, holds);
    ExpectedGrid model = w.level;
    for (int c = area.left; c <= area.right; ++c) {
      for (int r = area.top; r <= area.bottom; ++r) {
        if (model.at(c, r) == from) model(c, r) = to;
      }
    }
    w.Key(Qt::Key_E);
    if (from == to) {
      // No step: the undo takes back the opened level.
      QVERIFY(SameLevel(CurrentLevel(), w.level));
      CHECK_STEP(w, w.level, ExpectedGrid());
      return;
    }
    QVERIFY(!SameLevel(model, w.level));
    CHECK_STEP(w, model, w.level);
  }

  // Ctrl+double-click: the first click fills, the second widens the fill to
  // every cell of the kind (in the selection only, where there is one), one step.
  void replaceByDoubleClick_data() {
    QTest::addColumn<QRect>("within");  // the selection; null for none
    QTest::newRow("everywhere") << QRect();
    QTest::newRow("in a selection") << QRect(QPoint(0, 0), QPoint(20, 10));
  }
  void replaceByDoubleClick() {
    QFETCH(QRect, within);
    SelectionWindow w;
    QVERIFY(w.Ready());
    QVERIFY(w.Choose("RBMauer"));
    const Rect area = within.isNull() ? Rect{0, 0, Columns - 1, Rows - 1}
                                      : Rect{within.left(), within.top(), within.right(), within.bottom()};
    if (!within.isNull()) w.SelectByKeys(area);
    const At gold{1, 1};
    QCOMPARE(w.level.at(gold.column, gold.row), 5);
    ExpectedGrid model = w.level;
    for (int c = area.left; c <= area.right; ++c) {
      for (int r = area.top; r <= area.bottom; ++r) {
        if (model.at(c, r) == 5) model(c, r) = 9;
      }
    }
    w.Press(Qt::LeftButton, Centre(gold), Qt::ControlModifier);
    w.Release(Qt::LeftButton, Centre(gold));
    QVERIFY(!SameLevel(CurrentLevel(), w.level));  // the first click filled
    w.held |= Qt::LeftButton;
    w.Send(QEvent::MouseButtonDblClick, Qt::LeftButton, w.held, Centre(gold), Qt::ControlModifier);
    w.Release(Qt::LeftButton, Centre(gold));
    CHECK_STEP(w, model, w.level);
  }

  // The example of a designer: a gate selected and copied in one level, pasted
  // into a new level of the set, placed and saved there.
  void copyAPartIntoAnotherLevel() {
    SelectionWindow w;
    QVERIFY(w.Ready());
    w.Press(Qt::LeftButton, Centre({4, 4}), Qt::ControlModifier);
    w.Move(Centre({7, 6}));
    w.Release(Qt::LeftButton, Centre({7, 6}));
    w.Key(Qt::Key_C, Qt::ControlModifier);
    w.Key(Qt::Key_N, Qt::ControlModifier);
    ExpectedGrid model;  // the new level: blank
    QCOMPARE(model.DifferenceFromLevel(), QString());
    QVERIFY2(w.ShownWithoutCursor() == w.Drawn(), "the selection stays with the level it was made in");
    w.CursorTo({50, 30});
    w.Key(Qt::Key_V, Qt::ControlModifier);
    w.Key(Qt::Key_Return);
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 3; ++r) model(50 + c, 30 + r) = w.level.at(4 + c, 4 + r);
    }
    QCOMPARE(model.DifferenceFromLevel(), QString());
    const QString saved = w.edit->text() + QStringLiteral(".lvl");
    QVERIFY2(saved.startsWith(w.directory.path()), qPrintable(saved));  // the new level of the set, beside the first
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(ReadAll(saved), model.FileBytes());
  }
};

int RunSelectionTests(int argc, char** argv) {
  SelectionTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "SelectionTest.moc"
