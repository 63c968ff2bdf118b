// Filled rectangles, outlines and flood fills, with the mouse (Shift+drag,
// Ctrl+Shift+drag, Ctrl+press) and the keyboard (M, R, O, F, Escape, 1 to 4),
// driven through real Qt events. After each, the grid is what a model written out
// here says, the picture a fresh drawing of the grid with no preview left on the
// screen, and one undo brings the level back exactly.

#include <QDialogButtonBox>
#include <QPaintEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>
#include <random>
#include <vector>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"

using namespace editortest;

namespace {

int Clamp(int value, int high) { return std::clamp(value, 0, high); }

// The level the tests start from: a blank level with a walled room of 7 x 4
// inside at (21..27, 11..14) and one gold cell outside it.
ExpectedGrid StartLevel() {
  ExpectedGrid grid;
  for (int c = 20; c <= 28; ++c) grid(c, 10) = grid(c, 15) = 9;
  for (int r = 10; r <= 15; ++r) grid(20, r) = grid(28, r) = 9;
  grid(40, 30) = 5;
  return grid;
}

void PaintRectangle(ExpectedGrid& grid, At a, At b, int code, bool outline) {
  const int left = std::min(a.column, b.column), right = std::max(a.column, b.column);
  const int top = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
  for (int c = left; c <= right; ++c) {
    for (int r = top; r <= bottom; ++r) {
      if (!outline || c == left || c == right || r == top || r == bottom) grid(c, r) = code;
    }
  }
}

// A flood fill by another road: grow the set from the start by same-coded edge
// neighbours until nothing is added, then paint it.
void Fill(ExpectedGrid& grid, At start, int code) {
  const int old = grid.at(start.column, start.row);
  CellSet region{{start.column, start.row}};
  for (bool grew = true; grew;) {
    grew = false;
    for (int c = 0; c < Columns; ++c) {
      for (int r = 0; r < Rows; ++r) {
        if (region.contains({c, r}) || grid.at(c, r) != old) continue;
        if (region.contains({c - 1, r}) || region.contains({c + 1, r}) || region.contains({c, r - 1}) ||
            region.contains({c, r + 1})) {
          region.insert({c, r});
          grew = true;
        }
      }
    }
  }
  for (const auto& [c, r] : region) grid(c, r) = code;
}

// The window shown and active, the start level opened from a file (one step).
struct ShapeWindow : Window {
  QTemporaryDir directory;
  ExpectedGrid level = StartLevel();
  QImage openedPicture;

  bool Ready() {
    if (!ShowOpened(directory, QStringLiteral("Shapes.lvl"), level)) return false;
    openedPicture = Picture();
    return true;
  }
  // What the screen shows of the level: the widget as it paints itself.
  QImage Shown() const { return image->grab(QRect(0, 0, 680, 400)).toImage().convertToFormat(QImage::Format_RGB32); }
  QImage Drawn() const { return Picture().copy(0, 0, 680, 400).convertToFormat(QImage::Format_RGB32); }
  void KeyboardIn() {
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Tab);
  }
};

}  // namespace

class ShapesTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // The gestures of the left button with Shift, Ctrl+Shift and Ctrl.
  void mouse_data() {
    QTest::addColumn<QString>("gesture");  // rectangle, outline, fill
    QTest::addColumn<int>("kind");         // index of the radio button
    QTest::addColumn<QPoint>("from");      // pixel of the press
    QTest::addColumn<QPoint>("to");        // pixel of the move and the release
    QTest::addColumn<bool>("escape");      // Escape before the release
    const QString rect = QStringLiteral("rectangle"), outline = QStringLiteral("outline");
    const QString fill = QStringLiteral("fill");
    // clang-format off
    QTest::newRow("right and down") << rect << 1 << Centre({3, 3}) << Centre({8, 6}) << false;
    QTest::newRow("left and up") << rect << 1 << Centre({8, 6}) << Centre({3, 3}) << false;
    QTest::newRow("right and up") << rect << 2 << Centre({3, 6}) << Centre({8, 3}) << false;
    QTest::newRow("left and down") << rect << 0 << Centre({8, 3}) << Centre({3, 6}) << false;
    QTest::newRow("one cell") << rect << 1 << Centre({5, 5}) << Centre({5, 5}) << false;
    QTest::newRow("one row") << rect << 0 << Centre({3, 20}) << Centre({30, 20}) << false;
    QTest::newRow("one column") << rect << 0 << Centre({50, 2}) << Centre({50, 37}) << false;
    QTest::newRow("released beyond the right") << rect << 1 << Centre({60, 5}) << QPoint(900, 55) << false;
    QTest::newRow("released above and left") << rect << 2 << Centre({5, 5}) << QPoint(-40, -40) << false;
    QTest::newRow("released below") << rect << 3 << Centre({30, 30}) << QPoint(305, 600) << false;
    QTest::newRow("over the room") << rect << 3 << Centre({18, 8}) << Centre({30, 17}) << false;
    QTest::newRow("outline") << outline << 2 << Centre({12, 2}) << Centre({30, 8}) << false;
    QTest::newRow("outline, up and left") << outline << 1 << Centre({30, 8}) << Centre({12, 2}) << false;
    QTest::newRow("outline one row") << outline << 1 << Centre({2, 30}) << Centre({9, 30}) << false;
    QTest::newRow("outline of the whole grid") << outline << 1 << QPoint(2, 2) << QPoint(2000, 2000) << false;
    QTest::newRow("fill the open inside") << fill << 1 << Centre({5, 30}) << Centre({5, 30}) << false;
    QTest::newRow("fill the walled room") << fill << 2 << Centre({24, 12}) << Centre({24, 12}) << false;
    QTest::newRow("fill the room's walls") << fill << 1 << Centre({20, 12}) << Centre({20, 12}) << false;
    QTest::newRow("fill the border ring") << fill << 3 << Centre({0, 0}) << Centre({0, 0}) << false;
    QTest::newRow("fill with the same kind") << fill << 3 << Centre({5, 30}) << Centre({5, 30}) << false;
    QTest::newRow("Escape during a rectangle") << rect << 1 << Centre({3, 3}) << Centre({20, 20}) << true;
    QTest::newRow("Escape during an outline") << outline << 1 << Centre({3, 3}) << Centre({20, 20}) << true;
    // clang-format on
  }

  void mouse() {
    QFETCH(QString, gesture);
    QFETCH(int, kind);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, escape);

    ShapeWindow w;
    QVERIFY(w.Ready());
    QVERIFY(w.Choose(KindButtons[static_cast<std::size_t>(kind)]));
    const int code = KindCodes[static_cast<std::size_t>(kind)];
    const At a{from.x() / 10, from.y() / 10};
    const At b{Clamp(to.x() < 0 ? -1 : to.x() / 10, Columns - 1), Clamp(to.y() < 0 ? -1 : to.y() / 10, Rows - 1)};
    ExpectedGrid expected = w.level;
    Qt::KeyboardModifiers modifiers = Qt::ShiftModifier;
    if (gesture == QStringLiteral("outline")) modifiers |= Qt::ControlModifier;
    if (gesture == QStringLiteral("fill")) modifiers = Qt::ControlModifier;
    if (!escape) {
      if (gesture == QStringLiteral("fill")) {
        Fill(expected, a, code);
      } else {
        PaintRectangle(expected, a, b, code, gesture == QStringLiteral("outline"));
      }
    }

    w.Press(Qt::LeftButton, from, modifiers);
    w.Move(to);
    if (gesture != QStringLiteral("fill")) QVERIFY(SameLevel(CurrentLevel(), w.level));  // nothing before the release
    if (escape) QTest::keyClick(w.image, Qt::Key_Escape);
    // A shape goes on beyond its cell; a Ctrl+press that left its cell would select.
    if (gesture != QStringLiteral("fill")) w.Move(to + QPoint(30, 10));
    w.Release(Qt::LeftButton, to);

    QCOMPARE(expected.DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    QVERIFY2(w.Shown() == w.Drawn(), "the screen shows what the picture holds, no preview");
    // One undo: back to the level as it was before the gesture, or, where the
    // gesture changed nothing and so made no step, before the level was opened.
    w.form.Undo();
    const bool changed = !SameLevel(expected, w.level);
    QCOMPARE((changed ? w.level : ExpectedGrid()).DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // While a rectangle is dragged it shows on the screen only, square by square as
  // it will be painted, each marked grey as a preview; Escape takes it off again.
  void previewShowsOnTheScreenOnly() {
    ShapeWindow w;
    QVERIFY(w.Ready());
    QVERIFY(w.Choose("RBGold"));
    w.Press(Qt::LeftButton, Centre({3, 3}), Qt::ShiftModifier);
    w.Move(Centre({8, 6}));
    QVERIFY(SameLevel(CurrentLevel(), w.level));
    QVERIFY(w.Picture() == w.openedPicture);
    ExpectedGrid previewed = w.level;
    PaintRectangle(previewed, {3, 3}, {8, 6}, 5, false);
    // The grid as shown, the cells of `preview` as a preview.
    const auto shows = [&](const ExpectedGrid& grid, Rect preview) {
      const QImage shown = w.Shown();
      for (int c = 0; c < Columns; ++c) {
        for (int r = 0; r < Rows; ++r) {
          const SquareColours colours = ColoursOfCode(grid.at(c, r));
          QString wrong = preview.Contains(c, r) ? PreviewSquareMismatch(shown, c, r, colours.outline, colours.fill)
                                                 : SquareMismatch(shown, c, r, colours.outline, colours.fill);
          if (!wrong.isEmpty()) return wrong;
        }
      }
      return QString();
    };
    const Rect none{-1, -1, -1, -1};
    QCOMPARE(shows(previewed, {3, 3, 8, 6}), QString());
    w.Move(Centre({5, 4}));  // smaller again: the cells left show the level
    previewed = w.level;
    PaintRectangle(previewed, {3, 3}, {5, 4}, 5, false);
    QCOMPARE(shows(previewed, {3, 3, 5, 4}), QString());
    QTest::keyClick(w.image, Qt::Key_Escape);
    QCOMPARE(shows(w.level, none), QString());
    w.Move(Centre({9, 9}));
    QCOMPARE(shows(w.level, none), QString());
    w.Release(Qt::LeftButton, Centre({9, 9}));
    QVERIFY(SameLevel(CurrentLevel(), w.level));
    QVERIFY(w.Picture() == w.openedPicture);
  }

  // A move of a dragged rectangle repaints only the squares whose preview changed.
  void dragRepaintsOnlyChangedSquares_data() {
    QTest::addColumn<QPoint>("first");   // the cell of the drag's first move
    QTest::addColumn<QPoint>("second");  // and of the next
    QTest::addColumn<QRegion>("repainted");
    QTest::newRow("a column more") << QPoint(8, 6) << QPoint(9, 6) << QRegion(90, 30, 10, 40);
    QTest::newRow("a row fewer") << QPoint(8, 6) << QPoint(8, 5) << QRegion(30, 60, 60, 10);
    QTest::newRow("one cell further diagonally")
        << QPoint(8, 6) << QPoint(9, 7) << (QRegion(90, 30, 10, 50) + QRegion(30, 70, 60, 10));
    QTest::newRow("the same cell") << QPoint(8, 6) << QPoint(8, 6) << QRegion();
  }

  void dragRepaintsOnlyChangedSquares() {
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(QRegion, repainted);
    ShapeWindow w;
    QVERIFY(w.Ready());
    w.Press(Qt::LeftButton, Centre({3, 3}), Qt::ShiftModifier);
    w.Move(Centre({first.x(), first.y()}));
    QCoreApplication::processEvents();  // the first preview painted

    struct PaintRegions : QObject {
      QRegion painted;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
      }
    } regions;
    w.image->installEventFilter(&regions);
    w.Move(Centre({second.x(), second.y()}) + QPoint(2, 1));  // within the cell: the same preview
    w.Move(Centre({second.x(), second.y()}));
    QCoreApplication::processEvents();
    w.image->removeEventFilter(&regions);
    QCOMPARE(regions.painted, repainted);
    w.Release(Qt::LeftButton, Centre({second.x(), second.y()}));
  }

  // The keyboard at the cell cursor, which starts at (1, 1): M marks, R and O paint
  // between the mark and the cursor, F fills, Escape drops the mark.
  void keyboard_data() {
    QTest::addColumn<QString>("keys");  // one letter a key: arrows as < > ^ v, m r o f, e for Escape
    QTest::addColumn<int>("kind");
    QTest::newRow("rectangle") << "m>>>vvr" << 1;
    QTest::newRow("outline") << "m>>>>vvvo" << 2;
    QTest::newRow("rectangle, cursor up and left of the mark") << ">>>>vvvm<<^^r" << 0;
    QTest::newRow("one cell") << "mr" << 1;
    QTest::newRow("mark moved past the edges") << "m<<<<^^^^>>>r" << 1;
    QTest::newRow("fill the open inside") << "f" << 1;
    QTest::newRow("fill with the same kind") << "f" << 3;
    QTest::newRow("fill the border ring") << "<f" << 3;
    QTest::newRow("Escape drops the mark") << "m>>>e" << 1;
    QTest::newRow("R without a mark") << ">>r" << 1;
    QTest::newRow("the mark goes after R") << "m>r>r" << 2;
  }

  void keyboard() {
    QFETCH(QString, keys);
    QFETCH(int, kind);
    ShapeWindow w;
    QVERIFY(w.Ready());
    QVERIFY(w.Choose(KindButtons[static_cast<std::size_t>(kind)]));
    w.KeyboardIn();
    QVERIFY(w.image->hasFocus());
    const int code = KindCodes[static_cast<std::size_t>(kind)];
    ExpectedGrid expected = w.level;
    At cursor{1, 1};
    std::optional<At> mark;
    for (const QChar key : keys) {
      switch (key.unicode()) {
        case '<':
          QTest::keyClick(w.image, Qt::Key_Left);
          cursor.column = Clamp(cursor.column - 1, Columns - 1);
          break;
        case '>':
          QTest::keyClick(w.image, Qt::Key_Right);
          cursor.column = Clamp(cursor.column + 1, Columns - 1);
          break;
        case '^':
          QTest::keyClick(w.image, Qt::Key_Up);
          cursor.row = Clamp(cursor.row - 1, Rows - 1);
          break;
        case 'v':
          QTest::keyClick(w.image, Qt::Key_Down);
          cursor.row = Clamp(cursor.row + 1, Rows - 1);
          break;
        case 'm':
          QTest::keyClick(w.image, Qt::Key_M);
          mark = cursor;
          break;
        case 'e':
          QTest::keyClick(w.image, Qt::Key_Escape);
          mark.reset();
          break;
        case 'f':
          QTest::keyClick(w.image, Qt::Key_F);
          Fill(expected, cursor, code);
          break;
        case 'r':
        case 'o':
          QTest::keyClick(w.image, key == u'r' ? Qt::Key_R : Qt::Key_O);
          if (mark) PaintRectangle(expected, *mark, cursor, code, key == u'o');
          mark.reset();
          break;
        default: QFAIL("an unknown key in the table");
      }
      QCOMPARE(expected.DifferenceFromLevel(), QString());
    }
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // 1 to 4 choose the kinds in the radio buttons' order wherever the focus is,
  // except in Edit1, where they are typed.
  void digitsChooseKinds() {
    ShapeWindow w;
    QVERIFY(w.Ready());
    const std::array<Qt::Key, 4> digits{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    for (QWidget* focus : {static_cast<QWidget*>(w.image), static_cast<QWidget*>(w.end)}) {
      for (std::size_t i : {2u, 0u, 3u, 1u}) {
        focus->setFocus();
        QTest::keyClick(focus, digits[i]);
        auto* button = w.form.findChild<QRadioButton*>(QString::fromLatin1(KindButtons[i]));
        QVERIFY(button->isChecked());
        QCOMPARE(QApplication::focusWidget(), focus);
      }
    }
    auto* gold = w.form.findChild<QRadioButton*>(QStringLiteral("RBGold"));
    QVERIFY(gold->isChecked());
    w.edit->setFocus();
    QTest::keyClick(w.edit, Qt::Key_End);
    QTest::keyClick(w.edit, Qt::Key_3, Qt::NoModifier);
    QVERIFY(w.edit->text().endsWith(u'3'));
    QVERIFY(gold->isChecked());
  }

  // F1 opens the window "Hilfe" listing every key and gesture by topic, from any
  // control; Escape closes it; the editor window stays as it was.
  void help() {
    ShapeWindow w;
    QVERIFY(w.Ready());
    for (QWidget* focus : {static_cast<QWidget*>(w.image), static_cast<QWidget*>(w.edit)}) {
      focus->setFocus();
      const QRect geometry = w.form.geometry();
      const QString name = w.edit->text();
      QTest::keyClick(focus, Qt::Key_F1);
      auto* help = w.form.findChild<QDialog*>();
      QVERIFY(help);
      QTRY_VERIFY_WITH_TIMEOUT(help->isVisible(), 5000);
      QVERIFY(help->isWindow());
      QCOMPARE(help->windowTitle(), QStringLiteral("Hilfe"));
      auto* text = help->findChild<QTextEdit*>();
      QVERIFY(text);
      const QString shown = text->toPlainText();
      // A document the keyboard walks: it has the keyboard, its caret starts at the
      // first heading and Down goes to the next line, which holds one key with what
      // it does; Tab goes on to the close button.
      QTRY_VERIFY_WITH_TIMEOUT(text->hasFocus(), 5000);
      QVERIFY(text->isReadOnly());
      QCOMPARE(text->textCursor().block().text(), QStringLiteral("Malen"));
      QTest::keyClick(text, Qt::Key_Down);
      QCOMPARE(text->textCursor().block().text(),
               QStringLiteral("Maustaste im Level: malt die Zelle mit der gewählten Art; Ziehen mit der linken "
                              "Taste malt jede Zelle auf dem Weg"));
      QTest::keyClick(text, Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), help->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close));
      text->setFocus();
      for (const char* heading :
           {"Malen", "Formen", "Auswahl", "Rückgängig", "Öffnen", "Übersicht", "Speichern", "Bildschirmleser"}) {
        QVERIFY2(shown.contains(QString::fromUtf8(heading)), heading);
      }
      for (const char* key : {"Umschalt+Ziehen",
                              "Strg+Umschalt+Ziehen",
                              "Strg+Klick",
                              "Strg+Z",
                              "Strg+Y",
                              "Strg+Umschalt+T",
                              "Strg+O",
                              "Strg+N",
                              "Strg+Bild ab",
                              "Strg+G",
                              "Strg+D",
                              "Entf",
                              "Strg+S",
                              "Strg+C",
                              "Umschalt+H",
                              "Pfeiltasten",
                              "Leertaste",
                              "1, 2, 3, 4",
                              "F1",
                              "Orca+F11",
                              "Orca+Strg+Leertaste",
                              "Ganze Zeile in GUI-Tabellen vorlesen",
                              "Strg+Ziehen",
                              "Strg+A",
                              "Strg+X",
                              "Entf",
                              "Ziehen in der Auswahl",
                              "Strg+V eines Ausschnitts"}) {
        QVERIFY2(shown.contains(QString::fromUtf8(key)), key);
      }
      QTest::keyClick(help, Qt::Key_Escape);
      QTRY_VERIFY_WITH_TIMEOUT(!help->isVisible(), 5000);
      QCOMPARE(w.form.geometry(), geometry);
      QCOMPARE(w.edit->text(), name);
      QVERIFY(SameLevel(CurrentLevel(), w.level));
      w.form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&w.form));
    }
  }

  // Seeded random gestures, keys and undos against a model of the grid, of the
  // undo history and of the selection: after every action the grid is the
  // model's, the picture a fresh drawing of it, and the screen shows no preview.
  void randomSession() {
    ShapeWindow w;
    QVERIFY(w.Ready());
    w.KeyboardIn();
    std::mt19937 random(2416);
    const auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<ExpectedGrid> done{w.level};  // the states undo walks back through
    ExpectedGrid model = w.level;
    At cursor{1, 1};
    std::optional<At> mark;
    std::optional<Rect> selection;
    int kind = 3;
    QVERIFY(w.Choose(KindButtons[static_cast<std::size_t>(kind)]));
    const auto record = [&] {
      if (!SameLevel(model, done.back())) done.push_back(model);
    };

    for (int action = 0; action < 400; ++action) {
      const int roll = in(0, 129);
      const int code = KindCodes[static_cast<std::size_t>(kind)];
      if (roll < 20) {  // a rectangle or outline dragged, maybe cancelled
        const QPoint from = Centre({in(0, Columns - 1), in(0, Rows - 1)});
        const QPoint to(in(-100, 800), in(-100, 500));
        const bool outline = in(0, 1) == 1, cancel = in(0, 5) == 0;
        w.Press(Qt::LeftButton, from, outline ? Qt::ShiftModifier | Qt::ControlModifier : Qt::ShiftModifier);
        w.Move(QPoint(in(-100, 800), in(-100, 500)));
        if (cancel) QTest::keyClick(w.image, Qt::Key_Escape);
        w.Move(to);
        w.Release(Qt::LeftButton, to);
        if (!cancel) {
          PaintRectangle(
              model, {from.x() / 10, from.y() / 10},
              {Clamp(to.x() < 0 ? -1 : to.x() / 10, Columns - 1), Clamp(to.y() < 0 ? -1 : to.y() / 10, Rows - 1)}, code,
              outline);
        }
        cursor = {from.x() / 10, from.y() / 10};
        w.KeyboardIn();  // the press took the focus with the mouse: back to the keyboard
        record();
      } else if (roll < 30) {  // a fill with the mouse
        const At at{in(0, Columns - 1), in(0, Rows - 1)};
        w.Press(Qt::LeftButton, Centre(at), Qt::ControlModifier);
        w.Release(Qt::LeftButton, Centre(at));
        Fill(model, at, code);
        cursor = at;
        w.KeyboardIn();
        record();
      } else if (roll < 55) {  // the cursor moves
        const int direction = in(0, 3);
        const int times = in(1, 8);
        for (int i = 0; i < times; ++i) {
          QTest::keyClick(w.image, std::array{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}[direction]);
          if (direction < 2) cursor.column = Clamp(cursor.column + (direction == 0 ? -1 : 1), Columns - 1);
          if (direction >= 2) cursor.row = Clamp(cursor.row + (direction == 2 ? -1 : 1), Rows - 1);
        }
      } else if (roll < 62) {
        QTest::keyClick(w.image, Qt::Key_M);
        mark = cursor;
      } else if (roll < 70) {
        const bool outline = in(0, 1) == 1;
        QTest::keyClick(w.image, outline ? Qt::Key_O : Qt::Key_R);
        if (mark) {
          PaintRectangle(model, *mark, cursor, code, outline);
        } else if (selection) {
          FillRect(model, *selection, code, outline);
        }
        mark.reset();
        record();
      } else if (roll < 75) {
        QTest::keyClick(w.image, Qt::Key_F);
        Fill(model, cursor, code);
        record();
      } else if (roll < 80) {
        QTest::keyClick(w.image, Qt::Key_Escape);
        if (selection) {
          selection.reset();
        } else {
          mark.reset();
        }
      } else if (roll < 87) {
        kind = in(0, 3);
        QTest::keyClick(w.image,
                        std::array{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4}[static_cast<std::size_t>(kind)]);
      } else if (roll >= 100 && roll < 106) {  // A selects from the mark, or the cursor's cell
        QTest::keyClick(w.image, Qt::Key_A);
        const At from = mark.value_or(cursor);
        selection = Rect{std::min(from.column, cursor.column), std::min(from.row, cursor.row),
                         std::max(from.column, cursor.column), std::max(from.row, cursor.row)};
        mark.reset();
      } else if (roll >= 106 && roll < 110) {  // Delete empties the selection
        QTest::keyClick(w.image, Qt::Key_Delete);
        if (selection) FillRect(model, *selection, 0, false);
        record();
      } else if (roll >= 110 && roll < 114) {  // a mirror of the selection, or of the level
        const bool leftRight = in(0, 1) == 1;
        QTest::keyClick(w.image, leftRight ? Qt::Key_H : Qt::Key_V, Qt::ShiftModifier);
        Mirror(model, selection.value_or(Rect{0, 0, Columns - 1, Rows - 1}), leftRight);
        record();
      } else if (roll >= 114 && roll < 119) {  // E replaces the cursor cell's kind
        QTest::keyClick(w.image, Qt::Key_E);
        const Rect area = selection.value_or(Rect{0, 0, Columns - 1, Rows - 1});
        const int from = model.at(cursor.column, cursor.row);
        for (int c = area.left; c <= area.right; ++c) {
          for (int r = area.top; r <= area.bottom; ++r) {
            if (model.at(c, r) == from) model(c, r) = code;
          }
        }
        record();
      } else if (roll >= 119 && roll < 124 && selection) {  // a drag inside the selection moves it
        const At grab{in(selection->left, selection->right), in(selection->top, selection->bottom)};
        const QPoint drop(in(-100, 800), in(-100, 500));
        const At to{Clamp(drop.x() < 0 ? -1 : drop.x() / 10, Columns - 1),
                    Clamp(drop.y() < 0 ? -1 : drop.y() / 10, Rows - 1)};
        const bool cancel = in(0, 5) == 0;
        w.Press(Qt::LeftButton, Centre(grab));
        w.Move(QPoint(in(-100, 800), in(-100, 500)));
        if (cancel) QTest::keyClick(w.image, Qt::Key_Escape);
        w.Release(Qt::LeftButton, drop);
        const int dc = to.column - grab.column, dr = to.row - grab.row;
        if (!cancel && (dc != 0 || dr != 0)) {
          MoveRect(model, *selection, dc, dr);
          selection = Rect{std::max(selection->left + dc, 0), std::max(selection->top + dr, 0),
                           std::min(selection->right + dc, Columns - 1), std::min(selection->bottom + dr, Rows - 1)};
        }
        cursor = grab;
        w.KeyboardIn();
        record();
      } else if (roll >= 124 && selection &&
                 selection->right - selection->left + 1 < Columns) {  // a copy pasted at the cursor and placed
        // (A copy of the whole level would replace the level instead.)
        QTest::keyClick(w.image, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(w.image, Qt::Key_V, Qt::ControlModifier);
        const Rect from = *selection;
        const ExpectedGrid before = model;
        for (int c = from.left; c <= from.right; ++c) {
          for (int r = from.top; r <= from.bottom; ++r) {
            const int tc = cursor.column + c - from.left, tr = cursor.row + r - from.top;
            if (tc < Columns && tr < Rows) model(tc, tr) = before.at(c, r);
          }
        }
        QTest::keyClick(w.image, Qt::Key_Return);
        selection = Rect{cursor.column, cursor.row, std::min(cursor.column + from.right - from.left, Columns - 1),
                         std::min(cursor.row + from.bottom - from.top, Rows - 1)};
        record();
      } else if (roll >= 100) {
        continue;                    // an action of the selection with none made
      } else if (done.size() > 1) {  // an undo, but never of the opened level itself
        w.form.Undo();
        done.pop_back();
        model = done.back();
      }
      QVERIFY2(model.DifferenceFromLevel().isEmpty(),
               qPrintable(QStringLiteral("action %1: %2").arg(action).arg(model.DifferenceFromLevel())));
      QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    }
    // Without the selection, the mark and the cursor's rings, the screen shows the
    // picture: no preview is left.
    QTest::keyClick(w.image, Qt::Key_Escape);
    QTest::keyClick(w.image, Qt::Key_Escape);
    w.end->setFocus();
    QVERIFY(w.Shown() == w.Drawn());
  }
};

int RunShapesTests(int argc, char** argv) {
  ShapesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ShapesTest.moc"
