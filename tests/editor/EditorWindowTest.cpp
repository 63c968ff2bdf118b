// The editor window driven through real Qt events: its layout, the start picture,
// painting with the mouse, saving through the button, the error report and the
// end of the program. Expected colours, grids and file bytes are written out here
// rather than taken from the program.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"
#include "LevelGrid.h"
#include "TApplication.h"
#include "TImage.h"
#include "Unit1.h"

using namespace leveleditor;

using namespace editortest;

// Drives the editor window with synthetic Qt events and compares the level grid, the picture, the
// saved bytes and the message boxes with expected values. main points the environment at temporary
// folders, creates the one application object, runs the suites in turn and ORs their results.
// QtTest calls a test once per row of the table that its partner ending in _data fills. The grid
// and CurrentCode are reached without a window object, so tests share them: a painting test first
// builds a new Window and counts on a fresh level. A failed QVERIFY or QCOMPARE returns from its
// function at once.
class ErrorReportTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // The rows pin the rule: the folder is dropped, the rest is cut at its first dot, the first
  // character stays as it is and the later ones are lowered. "SNAKE.EDIT.BIN" is cut to "SNAKE"
  // and gives "Snake", while "leveleditor" gains no capital. A name that begins with a dot leaves
  // nothing, so its title is empty.
  void applicationTitle_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("plain name") << "/usr/bin/leveleditor" << "leveleditor";
    QTest::newRow("capitals after the first") << "/opt/LevelEditor" << "Leveleditor";
    QTest::newRow("cut at the first dot") << "/x/Projekt1.exe" << "Projekt1";
    QTest::newRow("several dots") << "SNAKE.EDIT.BIN" << "Snake";
    QTest::newRow("dot in the directory only") << "/home/a.b/Spiel" << "Spiel";
    QTest::newRow("starts with a dot") << "/tmp/.versteckt" << "";
    // Ä takes two bytes in UTF-8, so handling the name byte by byte instead of character by
    // character would break this row.
    QTest::newRow("non-ASCII letters") << "/x/ÄRGER.bin" << "Ärger";
    QTest::newRow("one character") << "/x/Q" << "Q";
    // clang-format on
  }
  void applicationTitle() {
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(executable), title);
  }

  // A period is added when the last character's code is above the period's own, 46. "-" is 45 and
  // stays bare, "/" is 47 and gets one, as do digits, letters and ü. "!" (33) and the space (32)
  // lie below it. An empty text has no last character and stays empty.
  void errorReportText_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("letter") << "Ungültiger Dateiname" << "Ungültiger Dateiname.";
    QTest::newRow("digit") << "E/A-Fehler 123" << "E/A-Fehler 123.";
    QTest::newRow("ends with a period") << "Fertig." << "Fertig.";
    QTest::newRow("code just below the period") << "Strich-" << "Strich-";
    QTest::newRow("code just above the period") << "Pfad/" << "Pfad/.";
    QTest::newRow("exclamation mark") << "Halt!" << "Halt!";
    QTest::newRow("space") << "Ende " << "Ende ";
    QTest::newRow("umlaut") << "Datei für" << "Datei für.";
    QTest::newRow("empty") << "" << "";
    // clang-format on
  }
  void errorReportText() {
    QFETCH(QString, error);
    QFETCH(QString, shown);
    QCOMPARE(ErrorReportText(error), shown);
  }

  // An error that some event's processing lets out reaches the same report.
  void errorOfAnyEventIsReported() {
    ThrowingObject thrower;
    // The watcher has to exist before the event is sent: delivery is synchronous, so the box opens
    // inside sendEvent and is gone when the call returns.
    MessageBoxWatcher watcher;
    QEvent event(QEvent::User);
    // sendEvent goes through the application object's virtual notify, the one point that encloses
    // the handling of any event whatever object receives it.
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(watcher.seen.size(), 1);
    QCOMPARE(watcher.seen[0].text, QStringLiteral("Fehler beim Verarbeiten."));
    QCOMPARE(watcher.seen[0].title, ProgramTitle);
    QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
  }
};

// Covers the form from its untouched state to the end of the program. A cell is ten pixels wide
// and high, so pixel (x, y) lies in column x / 10 and row y / 10 of a grid of 68 columns and 40
// rows. The grid holds 0 for an empty cell, 5 for gold, 9 for a wall and 13 for the snake.
class EditorWindowTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // Geometry is relative to the parent. Image1 and Panel1 stack up to the form's height, 433 + 126
  // = 559. The radio buttons are children of Panel1 although their rectangles lie over RB1, which
  // spans x 24 to 160 while RBGold starts at x 32.
  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("checked");  // -1: cannot be checked
    // The name serves twice, as the row's label and as the object name that layout looks up.
    auto row = [](const char* name, const char* className, const char* parent, QRect geometry, const char* text,
                  int checked) {
      // clang-format off
      QTest::newRow(name) << name << className << parent << geometry << text << checked;
      // clang-format on
    };
    row("Image1", "leveleditor::TImage", "Form1", {0, 0, 688, 433}, "", -1);
    row("Panel1", "QFrame", "Form1", {0, 433, 688, 126}, "", -1);
    row("BEnde", "QPushButton", "Panel1", {600, 24, 73, 33}, "Ende", -1);
    row("RB1", "QGroupBox", "Panel1", {24, 8, 137, 113}, "Objekte", -1);
    row("RBMauer", "QRadioButton", "Panel1", {32, 24, 105, 25}, "Mauer", 0);
    row("RBGold", "QRadioButton", "Panel1", {32, 48, 105, 17}, "Gold", 0);
    row("RBSchlange", "QRadioButton", "Panel1", {32, 72, 121, 17}, "Schlange", 0);
    row("RBleer", "QRadioButton", "Panel1", {32, 88, 113, 25}, "leer", 1);
    row("BSpeichern", "QPushButton", "Panel1", {232, 80, 105, 25}, "Speichern", -1);
    row("Edit1", "QLineEdit", "Panel1", {232, 48, 105, 28}, "Level001", -1);
  }
  void layout() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, checked);

    TForm1 form;
    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control);
    // The meta-object gives the most derived class that has Q_OBJECT, with its namespace, hence
    // "leveleditor::TImage" beside the plain Qt names.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QVERIFY(control->parentWidget());
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(TextOf(control), text);
    auto* button = qobject_cast<QAbstractButton*>(control);
    // Gives three values: -1 when the control is no button or a button that cannot be checked,
    // such as BEnde, otherwise 0 or 1 for a radio button's state.
    QCOMPARE(button && button->isCheckable() ? int(button->isChecked()) : -1, checked);
    // The form is never shown here, so isVisible would be false for each control; isVisibleTo asks
    // whether the control would appear once the form does.
    QVERIFY(control->isVisibleTo(&form));
    QCOMPARE(control->font().pixelSize(), 16);
    QCOMPARE(control->font().families(), QStringList({"Lucida Casual", "Comic Neue"}));
  }

  void window() {
    TForm1 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
    QVERIFY(form.isWindow());
    QCOMPARE(form.pos(), QPoint(239, 130));
    QCOMPARE(form.size(), QSize(688, 559));
    // A window of fixed size has equal minimum and maximum sizes.
    QVERIFY(form.minimumSize() != form.maximumSize());  // sizeable
    for (const char* name : {"BEnde", "BSpeichern"}) {
      auto* button = form.findChild<QPushButton*>(name);
      QVERIFY(button);
      QVERIFY(!button->isDefault());
      // In a dialog, Enter can trigger an auto-default button even when the focus is elsewhere;
      // for BEnde that would end the program.
      QVERIFY(!button->autoDefault());
    }
    auto* panel = form.findChild<QFrame*>(QStringLiteral("Panel1"));
    QVERIFY(panel);
    QCOMPARE(panel->frameShape(), QFrame::Panel);
    QCOMPARE(panel->frameShadow(), QFrame::Raised);
    auto* group = form.findChild<QGroupBox*>(QStringLiteral("RB1"));
    QVERIFY(group);
    // The radio buttons that appear inside the frame must not turn up here; layout expects Panel1
    // as their parent.
    QVERIFY(group->findChildren<QWidget*>().isEmpty());  // a captioned frame, no items

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Checked again after exposure, because showing a window can activate layouts or let the
    // window system change its size.
    QCOMPARE(form.size(), QSize(688, 559));
  }

  // The controls follow one another in the table's tab order; the Tab key stops
  // at the checked radio button only, and at the drawing area after Edit1.
  void tabOrder_data() {
    // The focus starts on BEnde, so five Tabs go once round and the last one wraps back to it.
    // Choosing Gold changes the first stop only, since a radio group is entered at its checked
    // button.
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QStringList>("stops");
    QTest::newRow("at start") << "" << QStringList({"RBleer", "BSpeichern", "Edit1", "Image1", "BEnde"});
    QTest::newRow("Gold chosen") << "RBGold" << QStringList({"RBGold", "BSpeichern", "Edit1", "Image1", "BEnde"});
  }
  void tabOrder() {
    QFETCH(QString, checked);
    QFETCH(QStringList, stops);

    Window w;
    QVERIFY(w.Complete());
    // Image1 is left out of this list, and the loop skips names that are not in it; its place in
    // the order is checked by the Tab stops further down.
    const QStringList order{"BEnde", "RB1", "RBMauer", "RBGold", "RBSchlange", "RBleer", "BSpeichern", "Edit1"};
    QStringList chain;
    QWidget* next = w.end;
    // The focus chain is a ring, so the walk ends when it is back at BEnde. The test stands at the
    // end of the loop because the walk also begins there and would otherwise stop before its first
    // step.
    do {
      if (order.contains(next->objectName())) chain << next->objectName();
      next = next->nextInFocusChain();
    } while (next != w.end);
    QCOMPARE(chain, order);

    // Without an active window QApplication::focusWidget returns null and there would be nothing
    // to send the Tab key to.
    QVERIFY(w.ShowActive());
    if (!checked.isEmpty()) QVERIFY(w.Choose(checked.toLatin1().constData()));
    // Fixes the starting point, as showing the window or choosing a radio button may have put the
    // focus elsewhere.
    w.end->setFocus(Qt::OtherFocusReason);
    QStringList seen;
    for (int i = 0; i < stops.size(); ++i) {
      QVERIFY(QApplication::focusWidget());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      // The placeholder makes a lost focus show up in the compared list instead of dereferencing a
      // null pointer.
      seen << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)"));
    }
    QCOMPARE(seen, stops);
  }

  // Cell (67, 39) covers x 670 to 679 and y 390 to 399, so the grid ends at 680 by 400 while the
  // picture measures 688 by 433. The strip of 8 pixels on the right and 33 below belongs to no
  // cell and stays white.
  void startPicture_data() {
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("outline of wall (0, 0)") << QPoint(0, 0) << Black;
    QTest::newRow("inside of wall (0, 0)") << QPoint(5, 5) << Red;
    QTest::newRow("empty cell (1, 1)") << QPoint(15, 15) << White;
    QTest::newRow("outline of wall (0, 1)") << QPoint(9, 15) << Black;
    QTest::newRow("ring of (67, 39) top left") << QPoint(670, 390) << Black;
    QTest::newRow("ring of (67, 39) bottom right") << QPoint(679, 399) << Black;
    QTest::newRow("inside of (67, 39)") << QPoint(675, 395) << Red;
    QTest::newRow("right of the grid") << QPoint(680, 395) << White;
    QTest::newRow("below the grid") << QPoint(675, 400) << White;
    QTest::newRow("last pixel") << QPoint(687, 432) << White;
  }
  void startPicture() {
    QFETCH(QPoint, pixel);
    QFETCH(QRgb, colour);
    Window w;
    QVERIFY(w.Complete());
    QCOMPARE(Colour(w.Picture().pixel(pixel)), Colour(colour));
  }

  // The whole start picture: the fresh level's walls, white everywhere else.
  void startPictureShowsFreshLevel() {
    Window w;
    QVERIFY(w.Complete());
    // The grid is checked first because the next line compares the picture with the current level:
    // on its own it would accept a wrong level that was drawn correctly.
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // Image1 fills the window above the panel, which stays at the bottom with its
  // height; the picture keeps its size and is shown at Image1's top-left pixel,
  // pixel for pixel, beside the scroll bars where the level does not fit. The
  // window is never narrower than the panel's controls.
  void resizeAndShownPicture_data() {
    // The least width is 673, the right edge of BEnde (600 + 73). The least height is 186, the
    // panel's 126 plus 60 for Image1. At a height of 300 Image1 keeps 174 pixels, fewer than the
    // 400 the grid needs, so a scroll bar appears; at the designed size it has exactly the
    // picture's 433.
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("designed size") << QSize(688, 559) << QSize(688, 559) << false;
    QTest::newRow("larger") << QSize(900, 700) << QSize(900, 700) << false;
    QTest::newRow("lower than the level") << QSize(688, 300) << QSize(688, 300) << true;
    QTest::newRow("narrower than the panel") << QSize(500, 300) << QSize(673, 300) << true;
    QTest::newRow("lower than the least") << QSize(688, 100) << QSize(688, 186) << true;
  }
  void resizeAndShownPicture() {
    QFETCH(QSize, windowSize);
    QFETCH(QSize, expectedSize);
    QFETCH(bool, scrolls);
    Window w;
    QVERIFY(w.Complete());
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    w.form.resize(windowSize);
    // Checks the clamping: a request for 500 by 300 has to end as 673 by 300.
    QCOMPARE(w.form.size(), expectedSize);

    const int panelTop = expectedSize.height() - 126;
    QCOMPARE(w.image->geometry(), QRect(0, 0, expectedSize.width(), panelTop));
    auto* panel = w.form.findChild<QWidget*>(QStringLiteral("Panel1"));
    QCOMPARE(panel->geometry(), QRect(0, panelTop, expectedSize.width(), 126));
    // The panel grows with the window but its controls do not move; at a width of 900 BEnde still
    // starts at x 600.
    QCOMPARE(w.end->geometry(), QRect(600, 24, 73, 33));
    QCOMPARE(w.Picture().size(), QSize(688, 433));

    // Starts from the whole of Image1 and takes away the visible scroll bars, since their pixels
    // are not part of the picture.
    QRegion view(w.image->rect());
    bool barShown = false;
    for (const QScrollBar* bar : w.image->findChildren<QScrollBar*>()) {
      if (!bar->isVisible()) continue;
      barShown = true;
      view -= bar->geometry();
    }
    QCOMPARE(barShown, scrolls);
    // QImage counts images of different formats as unequal, so the grab is brought to one known
    // format before the comparison.
    const QImage shown = w.image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QRect& part : view) {
      // In a larger window Image1 reaches beyond the picture, for example 900 by 574 against 688
      // by 433, and only the part they share can be compared. Both copies use the same rectangle
      // because the picture is expected unscrolled, at Image1's top-left pixel.
      const QRect compared = part & w.Picture().rect();
      QCOMPARE(shown.copy(compared), w.Picture().copy(compared));
    }
  }

  // A paint repaints the changed square only; a press outside the grid repaints nothing.
  void repaintsOnlyChangedSquares() {
    Window w;
    QVERIFY(w.Complete());
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QVERIFY(w.Choose("RBMauer"));
    // Handles the paints still pending from showing the window and choosing the kind, before the
    // recorder is installed; otherwise they would be counted as paints of the press.
    QCoreApplication::processEvents();

    QList<QRegion> painted;
    struct PaintRecorder : QObject {
      QList<QRegion>* regions;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions->append(static_cast<QPaintEvent*>(event)->region());
        // Returning false passes the event on, so Image1 still paints itself while it is watched.
        return false;
      }
    } recorder;
    recorder.regions = &painted;
    w.image->installEventFilter(&recorder);

    w.Press(Qt::LeftButton, {25, 35});
    w.Release(Qt::LeftButton, {25, 35});
    QCoreApplication::processEvents();
    // Pixel (25, 35) lies in cell (2, 3), whose square starts at (20, 30). The list must hold
    // exactly this one region: a second paint event, for example one caused by the release, fails
    // the test too.
    QVERIFY2(painted == QList<QRegion>({QRegion(20, 30, 10, 10)}), qPrintable(QDebug::toString(painted)));

    painted.clear();
    // x 684 gives column 68, one past the last, although the pixel still lies inside Image1.
    w.Press(Qt::LeftButton, {684, 420});
    w.Release(Qt::LeftButton, {684, 420});
    QCoreApplication::processEvents();
    QVERIFY2(painted.isEmpty(), qPrintable(QDebug::toString(painted)));
  }

  // Each row gives the pressed pixel, the cell it must reach and the code and two colours expected
  // there. The three buttons all paint on a press, and "leer" also clears the outer walls.
  void press_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<int>("code");
    QTest::addColumn<QRgb>("outline");
    QTest::addColumn<QRgb>("fill");
    // clang-format off
    QTest::newRow("right button, wall at (25, 35)")
        << "RBMauer" << int(Qt::RightButton) << false << QPoint(25, 35) << QPoint(2, 3) << 9 << Black << Red;
    QTest::newRow("left button, gold")
        << "RBGold" << int(Qt::LeftButton) << false << QPoint(155, 255) << QPoint(15, 25) << 5 << Black << Yellow;
    QTest::newRow("middle button, snake")
        << "RBSchlange" << int(Qt::MiddleButton) << false << QPoint(333, 111) << QPoint(33, 11) << 13 << Blue
        << DarkGreen;
    QTest::newRow("leer over the corner wall")
        << "RBleer" << int(Qt::LeftButton) << false << QPoint(5, 5) << QPoint(0, 0) << 0 << White << White;
    QTest::newRow("leer over the last wall, right button")
        << "RBleer" << int(Qt::RightButton) << false << QPoint(679, 399) << QPoint(67, 39) << 0 << White << White;
    QTest::newRow("second press of a double-click")
        << "RBMauer" << int(Qt::LeftButton) << true << QPoint(44, 44) << QPoint(4, 4) << 9 << Black << Red;
    // Integer division rounds toward zero, so -5 / 10 is 0 and the press still hits column 0. The
    // first x to miss on this side is -10, which pressOutsideGrid covers.
    QTest::newRow("x from -9 to -1 lies in column 0")
        << "RBGold" << int(Qt::LeftButton) << false << QPoint(-5, 15) << QPoint(0, 1) << 5 << Black << Yellow;
    // clang-format on
  }
  void press() {
    QFETCH(QString, kind);
    QFETCH(int, button);
    QFETCH(bool, doubleClick);
    QFETCH(QPoint, at);
    QFETCH(QPoint, cell);
    QFETCH(int, code);
    QFETCH(QRgb, outline);
    QFETCH(QRgb, fill);

    Window w;
    QVERIFY(w.Complete());
    // Kept from before the choice, so that a repaint caused by choosing alone would show as a
    // difference.
    const QImage start = w.Picture();
    QVERIFY(w.Choose(kind.toLatin1().constData()));
    // Choosing a kind changes nothing by itself.
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());
    QVERIFY(w.Picture() == start);

    const auto mouseButton = static_cast<Qt::MouseButton>(button);
    // Qt delivers the second press of a double-click as an event of its own type instead of an
    // ordinary press. A widget that handled only presses would lose every second click of a quick
    // series.
    if (doubleClick) {
      w.SecondPressOfDoubleClick(mouseButton, at);
    } else {
      w.Press(mouseButton, at);
    }
    w.Release(mouseButton, at);

    ExpectedGrid expected;
    expected(cell.x(), cell.y()) = code;
    QCOMPARE(expected.DifferenceFromLevel(), QString());
    QCOMPARE(CurrentCode, code);
    // The cell is compared with colours written out in the row, then the whole picture with the
    // level. The first catches a wrong colour for a kind, the second a stray change outside the
    // cell.
    QCOMPARE(SquareMismatch(w.Picture(), cell.x(), cell.y(), outline, fill), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // Moving with no button or with only the right or middle button paints nothing;
  // a press of such a button paints its own cell only.
  void movesWithoutLeftButton_data() {
    QTest::addColumn<int>("buttons");
    QTest::newRow("no button") << int(Qt::NoButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
    QTest::newRow("right and middle") << int(Qt::RightButton | Qt::MiddleButton);
  }
  void movesWithoutLeftButton() {
    QFETCH(int, buttons);
    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.Choose("RBSchlange"));
    // This is cell (60, 30), the only one that may change. With both buttons held it is pressed
    // twice, which leaves the same code.
    const QPoint start(605, 305);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
      if (buttons & button) w.Press(button, start);
    }
    // Sweeps from x 600 to x -66 in steps of 37, with y falling from 310 to 244, so the path
    // crosses most of the grid and leaves it on the left. The move after it comes back inside,
    // where a wrongly started drag would leave a line.
    for (int x = 600; x >= -100; x -= 37) w.Move({x, 250 + x / 10});
    w.Move({105, 105});

    ExpectedGrid expected;
    if (buttons != Qt::NoButton) expected(60, 30) = 13;
    QCOMPARE(expected.DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // A drag that jumps in one move paints every cell of the line between.
  void fastDrag_data() {
    // In cells the rows run (3, 10) to (60, 10), (5, 12) to (30, 37), (1, 1) to (30, 20), (1, 1)
    // to (8, 38), (60, 30) to (2, 4), and (10, 10) to itself. Together they cover both leading
    // axes, equal steps, falling coordinates and a line of no length.
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("along a row") << QPoint(35, 105) << QPoint(605, 105);
    QTest::newRow("diagonal") << QPoint(55, 125) << QPoint(305, 375);
    QTest::newRow("shallow") << QPoint(15, 15) << QPoint(305, 205);
    QTest::newRow("steep") << QPoint(15, 15) << QPoint(85, 385);
    QTest::newRow("backwards and up") << QPoint(605, 305) << QPoint(25, 45);
    QTest::newRow("within one cell") << QPoint(101, 101) << QPoint(108, 108);
  }
  void fastDrag() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.Choose("RBGold"));
    w.Press(Qt::LeftButton, from);
    w.Move(to);
    w.Release(Qt::LeftButton, to);

    // A default ExpectedGrid stands for the fresh level, so this collects the cells that the drag
    // has changed.
    const CellSet painted = ExpectedGrid().CellsChangedInLevel();
    QCOMPARE(LineMismatch({from.x() / 10, from.y() / 10}, {to.x() / 10, to.y() / 10}, painted), QString());
    // The line check looks at positions only; this one makes sure that each changed cell holds
    // gold.
    for (const auto& [c, r] : painted) QCOMPARE(GetCell(c, r), 5);
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // A drag that leaves the drawing area on every side and comes back paints the
  // part of each move's line that lies in the grid, and nothing beyond it.
  void dragLeavesAreaAndReturns() {
    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.Choose("RBSchlange"));
    w.Press(Qt::LeftButton, {605, 205});  // (60, 20)
    w.Move({900, 205});                   // (90, 20): row 20 to the right edge
    w.Move({900, 305});                   // (90, 30): outside all the way
    w.Move({605, 305});                   // (60, 30): in again from the right
    w.Move({-100, 305});                  // (-10, 30): out over the left edge
    w.Move({-100, -100});                 // (-10, -10)
    w.Move({305, -100});                  // (30, -10): above the grid
    w.Move({305, 25});                    // (30, 2): in from the top
    w.Move({305, 5000});                  // (30, 500): out through the bottom
    w.Move({683, 5000});                  // (68, 500)
    w.Move({683, 100});                   // (68, 10): column 68 lies inside the area
    w.Release(Qt::LeftButton, {683, 100});

    ExpectedGrid expected;
    // Row 20 is painted from the pressed column 60 to the last one, 67; the rest of that move's
    // line, columns 68 to 90, is cut off.
    for (int c = 60; c < Columns; ++c) expected(c, 20) = 13;
    // Two moves make up this row: one enters from column 90 and stops at 60, the next goes on from
    // 60 to column -10.
    for (int c = 0; c < Columns; ++c) expected(c, 30) = 13;
    // Column 30 is also made of two moves, from row -10 down to 2 and from 2 on to 500. The moves
    // along column -10, row -10, row 500 and column 68 add nothing.
    for (int r = 0; r < Rows; ++r) expected(30, r) = 13;
    QCOMPARE(expected.DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // A drag that starts outside the grid paints from where its line enters it.
  void dragFromOutsideTheGrid() {
    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.Choose("RBMauer"));
    // The press paints nothing but still sets the point where the next move's line begins. Were it
    // ignored, only the cell under the move, (64, 20), could be painted instead of columns 67 to
    // 64.
    w.Press(Qt::LeftButton, {684, 205});  // (68, 20): in the area, beyond the grid
    w.Move({645, 205});                   // (64, 20)
    w.Release(Qt::LeftButton, {645, 205});

    ExpectedGrid expected;
    for (int c = 64; c <= 67; ++c) expected(c, 20) = 9;
    QCOMPARE(expected.DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // Column 68 and rows from 40 on lie inside Image1, so a position within the widget does not
  // prove that its cell exists. The last row, a million pixels away, gives a cell far beyond any
  // index of the grid.
  void pressOutsideGrid_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("button");
    QTest::newRow("column 68, inside the area") << QPoint(683, 100) << int(Qt::LeftButton);
    QTest::newRow("row 40, inside the area") << QPoint(100, 405) << int(Qt::RightButton);
    QTest::newRow("last pixel of the area") << QPoint(687, 432) << int(Qt::MiddleButton);
    QTest::newRow("x -10 is column -1") << QPoint(-10, 15) << int(Qt::LeftButton);
    QTest::newRow("y -15 is row -1") << QPoint(15, -15) << int(Qt::LeftButton);
    QTest::newRow("far away") << QPoint(1000000, -1000000) << int(Qt::LeftButton);
  }
  void pressOutsideGrid() {
    QFETCH(QPoint, at);
    QFETCH(int, button);
    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.Choose("RBSchlange"));
    const QImage before = w.Picture();
    w.Press(static_cast<Qt::MouseButton>(button), at);
    w.Release(static_cast<Qt::MouseButton>(button), at);
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());
    QVERIFY(w.Picture() == before);
  }

  // "Speichern" writes the painted level under the typed name into the current
  // directory, with no message.
  void saveThroughButton() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The save uses a relative name, so the working directory has to be the temporary folder
    // before the button is clicked. Being declared after the folder, this object is destroyed
    // before the folder is removed.
    const testsupport::WorkingDirectory inside(directory.path().toStdString());

    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.Choose("RBGold"));
    w.Press(Qt::LeftButton, {55, 25});  // (5, 2)
    w.Release(Qt::LeftButton, {55, 25});
    // Choosing a kind after painting must not affect the painted cell: the file has to hold 5 for
    // gold there, not 13.
    QVERIFY(w.Choose("RBSchlange"));  // chosen, never painted with
    w.TypeLevelName(QStringLiteral("Level002"));
    QCOMPARE(w.edit->text(), QStringLiteral("Level002"));

    MessageBoxWatcher watcher;
    QTest::mouseClick(w.save, Qt::LeftButton);
    // Lets anything the click has only queued run, so that a late message would be counted as
    // well.
    QCoreApplication::processEvents();
    QCOMPARE(watcher.seen.size(), 0);

    QFile file(QDir(directory.path()).filePath(QStringLiteral("Level002.lvl")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ExpectedGrid expected;
    expected(5, 2) = 5;
    // 68 columns times 40 rows times 4 bytes make 10880.
    QCOMPARE(bytes.size(), 10880);
    // Cells are stored row by row as 32-bit numbers with the lowest byte first: cell (5, 2) has
    // index 2 * 68 + 5 = 141 and so starts at byte 564. The explicit length 4 is needed because
    // the literal contains zero bytes.
    QCOMPARE(bytes.mid(564, 4), QByteArray("\x05\x00\x00\x00", 4));
    QVERIFY(bytes == expected.FileBytes());
    // Also shows that the save leaves no helper file behind.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList({"Level002.lvl"}));
  }

  // A save that fails shows the report; grid and picture stay as they were and
  // editing goes on.
  void failedSaveShowsReport() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const testsupport::WorkingDirectory inside(directory.path().toStdString());

    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.Choose("RBMauer"));
    w.Press(Qt::LeftButton, {205, 205});
    w.Release(Qt::LeftButton, {205, 205});
    // The folder "fehlt" is never created, so the save cannot succeed whatever rights the user
    // running the test has.
    w.TypeLevelName(QStringLiteral("fehlt/Level003"));
    const QImage before = w.Picture();
    ExpectedGrid expected;
    expected(20, 20) = 9;

    MessageBoxWatcher watcher;
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(watcher.seen.size(), 1);
    const MessageBoxWatcher::Seen& box = watcher.seen[0];
    QCOMPARE(box.text,
             QStringLiteral("Ungültiger Dateiname.\nDatei: fehlt/Level003.lvl – der Ordner „fehlt“ existiert nicht."));
    QCOMPARE(box.title, ProgramTitle);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(box.buttons == QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);
    // No box may be left open, as a modal one would block the clicks that follow.
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(expected.DifferenceFromLevel(), QString());
    QVERIFY(w.Picture() == before);
    // Neither the missing folder nor a partly written file may have been created.
    QVERIFY(QDir(directory.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // Editing and saving go on.
    w.Press(Qt::LeftButton, {305, 305});
    w.Release(Qt::LeftButton, {305, 305});
    expected(30, 30) = 9;
    QCOMPARE(expected.DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    w.TypeLevelName(QStringLiteral("Level004"));
    QTest::mouseClick(w.save, Qt::LeftButton);
    // The watcher counts over its whole life, so still 1 means that the second save brought no
    // further box.
    QCOMPARE(watcher.seen.size(), 1);
    QFile file(QDir(directory.path()).filePath(QStringLiteral("Level004.lvl")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == expected.FileBytes());
  }

  // A failed save's report keeps the error's text as its first line and names the
  // file and why on the second: each row plants what the save meets.
  void failedSaveNamesFileAndReason_data() {
    // The name is typed without its ending, and the report shows it with ".lvl" added. "fehlt/a"
    // and "da/fehlt/a" differ in how much of the path exists, and the report names the path up to
    // the missing folder.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("report");
    QTest::newRow("missing folder")
        << "fehlt/a"
        << "Ungültiger Dateiname.\nDatei: fehlt/a.lvl – der Ordner „fehlt“ existiert nicht.";
    QTest::newRow("missing folder inside one") << "da/fehlt/a"
                                               << "Ungültiger Dateiname.\nDatei: da/fehlt/a.lvl – der Ordner "
                                                  "„da/fehlt“ existiert nicht.";
    QTest::newRow("a file on the way") << "datei/a"
                                       << "Ungültiger Dateiname.\nDatei: datei/a.lvl – „datei“ ist kein Ordner.";
    QTest::newRow("a folder of the name") << "ordner"
                                          << "Dateizugriff verweigert.\nDatei: ordner.lvl – das ist ein Ordner.";
    QTest::newRow("a FIFO") << "fifo"
                            << "Dateizugriff verweigert.\nDatei: fifo.lvl – keine gewöhnliche Datei, sondern ein "
                               "FIFO, ein Socket oder ein Gerät.";
    QTest::newRow("a link to itself") << "schleife"
                                      << "E/A-Fehler 1921.\nDatei: schleife.lvl – zu viele symbolische "
                                         "Verknüpfungen hintereinander.";
  }
  void failedSaveNamesFileAndReason() {
    QFETCH(QString, typed);
    QFETCH(QString, report);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const testsupport::WorkingDirectory inside(directory.path().toStdString());
    // The obstacles are all planted for each row, and the typed name decides which one the save
    // meets. "da" exists without "fehlt" inside it, and "ordner.lvl" is a folder carrying the file
    // name that "ordner" leads to.
    QVERIFY(QDir().mkpath(QStringLiteral("da")) && QDir().mkpath(QStringLiteral("ordner.lvl")));
    QVERIFY(WriteAll(QStringLiteral("datei"), "kein Ordner"));
    // An ordinary open for writing on a FIFO waits until a reader appears, and there is none here;
    // the save has to report the FIFO without getting stuck in such a wait.
    QCOMPARE(::mkfifo("fifo.lvl", 0600), 0);
    // The link names itself, so following it never reaches a file and the system gives up with an
    // error.
    QCOMPARE(::symlink("schleife.lvl", "schleife.lvl"), 0);

    Window w;
    QVERIFY(w.Complete());
    w.TypeLevelName(typed);
    MessageBoxWatcher watcher;
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(watcher.seen.size(), 1);
    QCOMPARE(watcher.seen[0].text, report);
  }

  // Under a file-size limit too small for a level (ulimit -f 4, handed down by
  // whoever started the editor), "Speichern" reports it in the box instead of the
  // editor dying of SIGXFSZ; the previous file is as it was, and once the limit is
  // gone the next save goes through.
  void saveUnderFileSizeLimitShowsReport() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const testsupport::WorkingDirectory inside(directory.path().toStdString());
    Window w;
    QVERIFY(w.Complete());
    w.TypeLevelName(QStringLiteral("Level005"));
    MessageBoxWatcher watcher;
    QTest::mouseClick(w.save, Qt::LeftButton);  // the previous level: the blank one
    QFile file(QDir(directory.path()).filePath(QStringLiteral("Level005.lvl")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are read before the limited save, as the proof that a failed attempt leaves the
    // older file whole.
    const QByteArray previous = file.readAll();
    file.close();
    QVERIFY(w.Choose("RBGold"));
    w.Press(Qt::LeftButton, {55, 25});
    w.Release(Qt::LeftButton, {55, 25});

    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit fourKiB = before;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise
    // the soft one again afterwards. 4096 bytes are well below the 10880 of a level.
    fourKiB.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &fourKiB), 0);
    QTest::mouseClick(w.save, Qt::LeftButton);
    // The limit holds for the whole process, so it covers just the one click. It is lifted before
    // the results are checked, because a failing check returns at once and would leave the limit
    // on for the tests that follow.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);

    QCOMPARE(watcher.seen.size(), 1);
    QCOMPARE(watcher.seen[0].text,
             QStringLiteral(
                 "Zu wenig Speicherplatz.\nDatei: Level005.lvl – größer als die mit ulimit -f erlaubte Dateigröße."));
    // The file is opened anew by its name, so this reads what the folder holds now, even if a save
    // had put another file in its place.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == previous);
    file.close();
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(watcher.seen.size(), 1);
    ExpectedGrid expected;
    expected(5, 2) = 5;
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == expected.FileBytes());
    // Neither the failed save nor the two successful ones may leave a temporary file next to the
    // level.
    QCOMPARE(QDir(directory.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Level005.lvl"}));
  }

  // A long seeded storm of presses, double-clicks, drags, moves and releases with
  // every button, at positions inside the area, around it and far away, with the
  // kind changed now and then. Afterwards the picture shows exactly the grid.
  void randomStorm() {
    Window w;
    QVERIFY(w.Complete());
    // The fixed seed makes a failing run repeatable with the same library.
    std::mt19937 random(20240611);
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    // Half of the positions lie inside the picture, a quarter in a band around it that reaches
    // slightly past each edge, and a quarter up to a million pixels away.
    auto position = [&]() -> QPoint {
      const int where = std::uniform_int_distribution<int>(0, 3)(random);
      auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
      if (where <= 1) return {in(0, 687), in(0, 432)};
      if (where == 2) return {in(-60, 760), in(-60, 500)};
      return {in(-1000000, 1000000), in(-1000000, 1000000)};
    };
    const std::array<Qt::MouseButton, 3> buttons{Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    const std::array<const char*, 4> kinds{"RBMauer", "RBGold", "RBSchlange", "RBleer"};

    for (int n = 0; n < 4000; ++n) {
      const int action = std::uniform_int_distribution<int>(0, 99)(random);
      const Qt::MouseButton button = buttons[std::uniform_int_distribution<std::size_t>(0, 2)(random)];
      // Out of 100 actions about 3 choose a kind, 22 press a button or release it if it is held,
      // 10 release a held button, 5 are moves with an arbitrary button state and 60 are ordinary
      // moves.
      if (action < 3) {
        QVERIFY(w.Choose(kinds[std::uniform_int_distribution<std::size_t>(0, 3)(random)]));
      } else if (action < 25) {
        // A button that is already down cannot be pressed again, so it is released instead; this
        // keeps the presses and releases in a sequence a real mouse could produce.
        if (w.held & button) {
          w.Release(button, position());
        } else if (chance(15)) {
          w.SecondPressOfDoubleClick(button, position());
        } else {
          w.Press(button, position());
        }
      } else if (action < 35) {
        if (w.held & button) w.Release(button, position());
      } else if (action < 40) {
        // A move whose button state does not follow the presses and releases.
        w.Send(QEvent::MouseMove, Qt::NoButton,
               Qt::MouseButtons::fromInt(std::uniform_int_distribution<int>(0, 7)(random)), position());
      } else {
        w.Move(position());
      }
    }

    // No expected grid exists for random input, so the picture is checked against whatever level
    // the storm has left.
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    std::set<int> codes;
    for (int c = 0; c < Columns; ++c) {
      for (int r = 0; r < Rows; ++r) codes.insert(GetCell(c, r));
    }
    // Together with the count below, this guards against a storm that passes because it painted
    // little: each of the four codes must be present and more than 200 cells must differ from the
    // fresh level.
    QVERIFY(codes == std::set<int>({0, 5, 9, 13}));
    QVERIFY(ExpectedGrid().CellsChangedInLevel().size() > 200);
  }

  // "Ende" ends the event loop at once with status 0, with unsaved changes and
  // without a question.
  void endButtonEndsProgram() {
    Window w;
    QVERIFY(w.Complete());
    w.form.show();
    QVERIFY(w.Choose("RBMauer"));
    // Makes the level differ from the fresh one, so that a question about unsaved changes would
    // have a reason to appear.
    w.Press(Qt::LeftButton, {205, 205});
    w.Release(Qt::LeftButton, {205, 205});
    MessageBoxWatcher watcher;
    QCOMPARE(ClickEnde(w), 0);
    QCOMPARE(watcher.seen.size(), 0);
  }

  void closingWindowEndsProgram() {
    Window w;
    QVERIFY(w.Complete());
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // The timer fires only once exec is running. Closing the window before that would come too
    // early to end the loop, and exec would then wait with no window left to close.
    QTimer::singleShot(0, &w.form, [&w] { w.form.close(); });
    QCOMPARE(QCoreApplication::exec(), 0);
  }
};

// The tests of opening levels and of undo, in OpenAndUndoTest.cpp, and of the
// keyboard and accessibility, in KeyboardAndAccessibilityTest.cpp.
int RunOpenAndUndoTests(int argc, char** argv);
// Each runner takes main's arguments and returns a status that main ORs into its own, so these
// suites share one process and one application object.
int RunKeyboardAndAccessibilityTests(int argc, char** argv);
int RunNothingLostTests(int argc, char** argv);
int RunKeptLevelsAndSavesTests(int argc, char** argv);
int RunLevelSetKeysTests(int argc, char** argv);
int RunShapesTests(int argc, char** argv);
int RunSelectionTests(int argc, char** argv);
int RunZoomTests(int argc, char** argv);
int RunOverviewTests(int argc, char** argv);

int main(int argc, char** argv) {
  // Unsaved levels the windows keep go to a folder of this run's own.
  const QTemporaryDir stateHome;
  // The folder object lives until main returns, so the path stays valid for the whole run and is
  // removed afterwards. Without a usable folder the run stops with 1 before any window could write
  // somewhere else.
  if (!stateHome.isValid() || !qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome.path()))) return 1;
  // And where that fails, to a temporary folder of its own, never to the system's.
  const QTemporaryDir temporary;
  // Qt reads TMPDIR each time it needs the temporary folder, so later QTemporaryDir objects,
  // including the home below and those inside the tests, are created within this one.
  if (!temporary.isValid() || !qputenv("TMPDIR", QFile::encodeName(temporary.path()))) return 1;
  // With the variable gone, code that looks it up cannot reach the runtime folder of the user's
  // session.
  qunsetenv("XDG_RUNTIME_DIR");
  // A home of this run's own, with the trash the overview moves files to: GIO
  // reads both once, so they are set before anything starts.
  const QTemporaryDir home;
  if (!home.isValid() || !qputenv("HOME", QFile::encodeName(home.path())) ||
      !qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")))) {
    return 1;
  }
  // Qt allows one application object at a time and needs it before the first widget. It is
  // declared after the folders and so is destroyed before they are removed.
  TApplication application(argc, argv);
  // qExec returns the number of failed tests. ORing keeps an earlier failure from being
  // overwritten by a later suite that passes, and the remaining suites still run.
  int status = 0;
  {
    // The block ends the test object's life before the next suite starts.
    ErrorReportTest test;
    status |= QTest::qExec(&test, argc, argv);
  }
  {
    EditorWindowTest test;
    status |= QTest::qExec(&test, argc, argv);
  }
  status |= RunOpenAndUndoTests(argc, argv);
  status |= RunKeyboardAndAccessibilityTests(argc, argv);
  status |= RunNothingLostTests(argc, argv);
  status |= RunKeptLevelsAndSavesTests(argc, argv);
  status |= RunLevelSetKeysTests(argc, argv);
  status |= RunShapesTests(argc, argv);
  status |= RunSelectionTests(argc, argv);
  status |= RunZoomTests(argc, argv);
  status |= RunOverviewTests(argc, argv);
  return status;
}

#include "EditorWindowTest.moc"
