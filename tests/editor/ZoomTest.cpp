// Zooming and scrolling the level: the zoom steps, the view's arithmetic and the
// placing of a window on a small screen as tables; then the window itself with
// real Qt events: what it shows at each zoom against a picture drawn here, the
// cells that clicks, a rectangle and the cell cursor reach at 2 and 3, scrolling
// in a small window, Ctrl+wheel, fitting to the window, and the saved bytes.

#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <vector>

#include "CanvasViewport.h"
#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"
#include "WindowOnScreen.h"
#include "ZoomSteps.h"

using namespace editortest;

namespace {

struct ZoomWindow : Window {
  QTemporaryDir directory;

  // Shown, then as large as `size` (after the first showing, which fits the
  // window to the screen).
  bool Ready(QSize size = {1300, 1000}) {
    if (!directory.isValid() || !Complete() || !ShowActive()) return false;
    form.resize(size);
    QCoreApplication::processEvents();
    return form.size() == size;
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (!form.isActiveWindow()) form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    image->setFocus(Qt::TabFocusReason);
    QTest::keyClick(image, key, modifiers);
  }
  // Ctrl+Plus `steps` times from zoom 1.
  void ZoomTo(int steps) {
    Key(Qt::Key_0, Qt::ControlModifier);
    for (int i = 0; i < steps; ++i) Key(Qt::Key_Plus, Qt::ControlModifier);
  }
  // The point of the area that shows the middle of a cell, as it is zoomed and
  // scrolled now.
  QPoint CentreOnScreen(At cell) const {
    const double zoom = image->Zoom();
    return (QPointF(Centre(cell)) * zoom - QPointF(image->Scroll())).toPoint();
  }
  void Click(At cell, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(Qt::LeftButton, CentreOnScreen(cell), modifiers);
    Release(Qt::LeftButton, CentreOnScreen(cell));
  }
  // The area's pixels now, as device pixels of a screen at its own scale.
  QImage Shown() const { return image->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The part of the area that shows the picture: the area without its scroll bars.
  QRect View() const {
    QRect view = image->rect();
    for (const QScrollBar* bar : image->findChildren<QScrollBar*>()) {
      if (!bar->isVisible()) continue;
      if (bar->orientation() == Qt::Horizontal) view.setBottom(bar->geometry().top() - 1);
      if (bar->orientation() == Qt::Vertical) view.setRight(bar->geometry().left() - 1);
    }
    return view;
  }
  void Wheel(QPoint at, int turn, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(at), QPointF(image->mapToGlobal(at)), QPoint(), QPoint(0, turn), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(image, &event);
  }
  QByteArray SavedBytes(const QString& name) {
    TypeLevelName(QDir(directory.path()).filePath(name));
    QTest::mouseClick(save, Qt::LeftButton);
    return ReadAll(QDir(directory.path()).filePath(name + QStringLiteral(".lvl")));
  }
};

// Where the area's shown pixels differ from `expected`, the picture of the whole
// grid at the same scale, both compared over the view scrolled by `scroll`.
QString ShownMismatch(const QImage& shown, const QImage& expected, const QRect& view, QPoint scroll) {
  const QRect compared = view & QRect(-scroll, expected.size());
  for (int y = compared.top(); y <= compared.bottom(); ++y) {
    for (int x = compared.left(); x <= compared.right(); ++x) {
      if (shown.pixel(x, y) != expected.pixel(x + scroll.x(), y + scroll.y())) {
        return QStringLiteral("pixel (%1, %2) shows %3, expected %4")
            .arg(x)
            .arg(y)
            .arg(Colour(shown.pixel(x, y)), Colour(expected.pixel(x + scroll.x(), y + scroll.y())));
      }
    }
  }
  return compared.isEmpty() ? QStringLiteral("nothing of the grid in view") : QString();
}

}  // namespace

class ZoomTest : public WatchedTest {
  Q_OBJECT

 private slots:
  void zoomSteps_data() {
    QTest::addColumn<double>("deviceRatio");
    QTest::addColumn<std::vector<double>>("steps");
    QTest::newRow("scale 1") << 1.0 << std::vector<double>{1, 2, 3, 4};
    QTest::newRow("scale 2") << 2.0 << std::vector<double>{0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};
    QTest::newRow("scale 1.25") << 1.25 << std::vector<double>{0.8, 1, 1.6, 2.4, 3.2, 4};
    QTest::newRow("scale 3") << 3.0 << std::vector<double>{1.0 / 3, 2.0 / 3, 1, 4.0 / 3,  5.0 / 3,  2,
                                                           7.0 / 3, 8.0 / 3, 3, 10.0 / 3, 11.0 / 3, 4};
  }
  // 1, and every zoom that makes a picture pixel a whole number of device pixels.
  void zoomSteps() {
    QFETCH(double, deviceRatio);
    QFETCH(std::vector<double>, steps);
    const std::vector<double> made = ZoomSteps(deviceRatio);
    QCOMPARE(made.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      QVERIFY2(std::abs(made[i] - steps[i]) < 1e-9, qPrintable(QString::number(i)));
  }

  void zoomStepFrom_data() {
    QTest::addColumn<double>("deviceRatio");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("expected");
    QTest::newRow("up from 1") << 1.0 << 1.0 << 1 << 2.0;
    QTest::newRow("down from 1 at scale 1") << 1.0 << 1.0 << -1 << 1.0;
    QTest::newRow("down from 1 at scale 2") << 2.0 << 1.0 << -1 << 0.5;
    QTest::newRow("past the top") << 1.0 << 3.0 << 5 << 4.0;
    QTest::newRow("between two steps, up") << 1.0 << 2.5 << 1 << 3.0;
    QTest::newRow("between two steps, down") << 1.0 << 2.5 << -1 << 1.0;
    QTest::newRow("below all, up") << 1.0 << 0.2 << 1 << 2.0;
  }
  void zoomStepFrom() {
    QFETCH(double, deviceRatio);
    QFETCH(double, zoom);
    QFETCH(int, steps);
    QFETCH(double, expected);
    QCOMPARE(ZoomStepFrom(zoom, steps, deviceRatio), expected);
  }

  void zoomToFit_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<double>("deviceRatio");
    QTest::addColumn<double>("expected");
    QTest::newRow("exactly 1") << QSize(680, 400) << 1.0 << 1.0;
    QTest::newRow("a pixel short") << QSize(679, 400) << 1.0 << 1.0;  // the smallest, fitting or not
    QTest::newRow("exactly 2") << QSize(1360, 800) << 1.0 << 2.0;
    QTest::newRow("wide but low") << QSize(3000, 799) << 1.0 << 1.0;
    QTest::newRow("large") << QSize(4000, 4000) << 1.0 << 4.0;
    QTest::newRow("small screen at scale 2") << QSize(683, 234) << 2.0 << 0.5;
    QTest::newRow("scale 2, room for 1.5") << QSize(1100, 650) << 2.0 << 1.5;
  }
  void zoomToFit() {
    QFETCH(QSize, area);
    QFETCH(double, deviceRatio);
    QFETCH(double, expected);
    QCOMPARE(ZoomToFit(area.width(), area.height(), deviceRatio), expected);
  }

  void viewport_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPoint>("picture");
    QTest::addColumn<QRect>("pictureRect");
    QTest::addColumn<QRect>("viewRect");
    QTest::newRow("1, unscrolled") << 1.0 << QPoint(0, 0) << QPointF(25, 35) << QPoint(25, 35) << QRect(20, 30, 10, 10)
                                   << QRect(20, 30, 10, 10);
    QTest::newRow("2, scrolled") << 2.0 << QPoint(100, 50) << QPointF(0, 0) << QPoint(50, 25) << QRect(50, 30, 10, 10)
                                 << QRect(0, 10, 20, 20);
    QTest::newRow("3, left of the area") << 3.0 << QPoint(0, 0) << QPointF(-1, -4) << QPoint(-1, -2)
                                         << QRect(0, 0, 1, 1) << QRect(0, 0, 3, 3);
    QTest::newRow("0.5") << 0.5 << QPoint(10, 0) << QPointF(5.5, 3) << QPoint(31, 6) << QRect(21, 3, 3, 3)
                         << QRect(0, 1, 2, 2);
  }
  // A point maps to the picture's pixel under it; a picture rectangle to the
  // area's pixels that cover it, rounded outwards, and back to a rectangle that
  // holds it.
  void viewport() {
    QFETCH(double, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(QPointF, point);
    QFETCH(QPoint, picture);
    QFETCH(QRect, pictureRect);
    QFETCH(QRect, viewRect);
    CanvasViewport view;
    view.SetViewSize({100, 100});
    view.SetZoom(zoom, {0, 0});
    view.SetScroll(scroll);
    QCOMPARE(view.Scroll(), scroll);
    QCOMPARE(view.ToPicture(point), picture);
    QCOMPARE(view.ToView(pictureRect), viewRect);
    QVERIFY(view.ToPicture(viewRect).contains(pictureRect));
  }

  // The scrolling reaches the grid's last cell and no further; a rectangle out of
  // view comes in with as little scrolling as it needs; a zoom keeps the point
  // under its anchor.
  void viewportScrolling() {
    CanvasViewport view;
    view.SetViewSize({300, 200});
    view.SetZoom(2.0, {0, 0});
    QCOMPARE(view.ContentSize(), QSize(1360, 800));
    QCOMPARE(view.MaxScroll(), QPoint(1060, 600));
    view.SetScroll({5000, -5});
    QCOMPARE(view.Scroll(), QPoint(1060, 0));
    view.SetScroll({0, 0});
    view.ScrollToShow(QRect(200, 10, 10, 10));  // view pixels 400..419 across
    QCOMPARE(view.Scroll(), QPoint(120, 0));
    view.ScrollToShow(QRect(0, 0, 10, 10));
    QCOMPARE(view.Scroll(), QPoint(0, 0));
    view.SetScroll({100, 100});
    const QPoint under = view.ToPicture(QPointF(150, 100));
    view.SetZoom(4.0, {150, 100});
    QCOMPARE(view.ToPicture(QPointF(150, 100)), under);
    CanvasViewport unset;  // a view not laid out yet never scrolls
    unset.SetZoom(3.0, {0, 0});
    unset.ScrollToShow(QRect(600, 300, 10, 10));
    QCOMPARE(unset.Scroll(), QPoint(0, 0));
  }

  void fitOnScreen_data() {
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expectedCorner");
    QTest::addColumn<QSize>("expectedSize");
    const QSize designed(688, 559);
    const QSize least(673, 186);
    QTest::newRow("fits as it is") << QPoint(239, 130) << designed << QRect(0, 0, 1366, 768) << QPoint(239, 130)
                                   << designed;
    QTest::newRow("off the bottom, moved up")
        << QPoint(239, 130) << designed << QRect(0, 0, 1024, 640) << QPoint(239, 640 - 559 - 28) << designed;
    QTest::newRow("off the right, moved left")
        << QPoint(239, 130) << designed << QRect(0, 0, 800, 800) << QPoint(800 - 688 - 8, 130) << designed;
    QTest::newRow("scale 2 on 1366 x 768")
        << QPoint(239, 130) << designed << QRect(0, 0, 683, 384) << QPoint(0, 0) << QSize(675, 356);
    QTest::newRow("a panel above") << QPoint(239, 130) << designed << QRect(0, 30, 683, 354) << QPoint(0, 30)
                                   << QSize(675, 326);
    QTest::newRow("smaller than the least")
        << QPoint(239, 130) << designed << QRect(0, 0, 600, 150) << QPoint(0, 0) << least;
  }
  // Frames of 4 pixels with a title bar of 20: the window moves onto the screen,
  // and shrinks only where it is larger, never below its least size.
  void fitOnScreen() {
    QFETCH(QPoint, corner);
    QFETCH(QSize, size);
    QFETCH(QRect, available);
    QFETCH(QPoint, expectedCorner);
    QFETCH(QSize, expectedSize);
    const WindowPlace placed = FitOnScreen({corner, size}, QMargins(4, 24, 4, 4), available, QSize(673, 186));
    QCOMPARE(placed.corner, expectedCorner);
    QCOMPARE(placed.size, expectedSize);
  }

  void shownAtEachZoom_data() {
    QTest::addColumn<int>("steps");
    QTest::newRow("1") << 0;
    QTest::newRow("2") << 1;
    QTest::newRow("3") << 2;
    QTest::newRow("4") << 3;
  }
  // At each zoom the area shows the level as a picture drawn here with squares of
  // 10 n pixels: every square the same size, pixel for pixel, also scrolled.
  void shownAtEachZoom() {
    QFETCH(int, steps);
    ZoomWindow w;
    QVERIFY(w.Ready());
    ExpectedGrid level;
    for (const auto& [cell, kind] : std::vector<std::pair<At, const char*>>{
             {{3, 3}, "RBGold"}, {{4, 3}, "RBSchlange"}, {{66, 38}, "RBGold"}, {{30, 20}, "RBMauer"}}) {
      QVERIFY(w.Choose(kind));
      w.Click(cell);
      level(cell.column, cell.row) = std::string_view(kind) == "RBGold"    ? 5
                                     : std::string_view(kind) == "RBMauer" ? 9
                                                                           : 13;
    }
    QCOMPARE(level.DifferenceFromLevel(), QString());
    w.ZoomTo(steps);
    const int zoom = steps + 1;
    QCOMPARE(w.image->Zoom(), double(zoom));
    w.save->setFocus();  // the cell cursor's rings go with the focus
    const QImage expected = PictureOfCells(RowsOf(level), zoom);
    QCOMPARE(ShownMismatch(w.Shown(), expected, w.View(), w.image->Scroll()), QString());
    // Scrolled to the far corner by the scroll bars, where they show.
    for (QScrollBar* bar : w.image->findChildren<QScrollBar*>()) bar->setValue(bar->maximum());
    QCOMPARE(ShownMismatch(w.Shown(), expected, w.View(), w.image->Scroll()), QString());
    QCOMPARE(level.DifferenceFromLevel(), QString());  // zooming changes no cell
  }

  void paintingAtZoom_data() {
    QTest::addColumn<int>("steps");
    QTest::newRow("2") << 1;
    QTest::newRow("3") << 2;
  }
  // Zoomed, a click paints the cell under the pointer, a Shift+drag its rectangle,
  // and the cell cursor's keys paint where the cursor is shown; each picture is
  // the level's, as at zoom 1.
  void paintingAtZoom() {
    QFETCH(int, steps);
    ZoomWindow w;
    QVERIFY(w.Ready());
    w.ZoomTo(steps);
    QCOMPARE(w.image->Zoom(), double(steps + 1));
    ExpectedGrid level;
    QVERIFY(w.Choose("RBGold"));
    w.Click({5, 4});
    level(5, 4) = 5;
    // A corner pixel of a square belongs to it: the square's last pixel still does.
    const QPoint last = w.CentreOnScreen({7, 4}) + QPoint(5 * (steps + 1) - 1, 5 * (steps + 1) - 1);
    w.Press(Qt::LeftButton, last);
    w.Release(Qt::LeftButton, last);
    level(7, 4) = 5;
    QCOMPARE(level.DifferenceFromLevel(), QString());
    // The cursor, moved to (7, 4) by the click, and its keys; its rings at the zoom.
    QVERIFY(w.Choose("RBSchlange"));
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Down);
    QCOMPARE(w.image->CursorCell(), (Cell{8, 5}));
    w.Key(Qt::Key_Space);
    level(8, 5) = 13;
    QCOMPARE(level.DifferenceFromLevel(), QString());
    const QImage shown = w.Shown();
    const int z = steps + 1;
    const QPoint ring = QPoint(8 * 10 - 2, 5 * 10 - 2) * z - w.image->Scroll();  // the cursor's outer ring
    QCOMPARE(Colour(shown.pixel(ring)), Colour(Black));
    QCOMPARE(Colour(shown.pixel(ring + QPoint(z - 1, z - 1))), Colour(Black));
    QCOMPARE(Colour(shown.pixel(ring + QPoint(z, z))), Colour(White));  // the inner ring, z pixels thick
    QCOMPARE(Colour(shown.pixel(ring + QPoint(2 * z - 1, 2 * z - 1))), Colour(White));
    QCOMPARE(Colour(shown.pixel(ring + QPoint(2 * z, 2 * z))), Colour(Blue));  // the square's outline
    // A rectangle dragged with Shift.
    QVERIFY(w.Choose("RBMauer"));
    w.Press(Qt::LeftButton, w.CentreOnScreen({10, 6}), Qt::ShiftModifier);
    w.Move(w.CentreOnScreen({14, 9}));
    w.Release(Qt::LeftButton, w.CentreOnScreen({14, 9}));
    FillRect(level, {10, 6, 14, 9}, 9, false);
    QCOMPARE(level.DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    QCOMPARE(ShownMismatch(w.Shown(), PictureOfCells(RowsOf(level), z), w.View(), w.image->Scroll()), QString());
  }

  // A window smaller than the level scrolls: the cell cursor's keys bring their
  // cell into view, a click there paints the cell under the pointer, the panel
  // stays whole below, and the wheel scrolls.
  // Where both scroll bars show, the corner between them shows the window's
  // background, not a part of the level that no bar covers.
  void scrollBarCornerShowsBackground() {
    ZoomWindow w;
    QVERIFY(w.Ready());
    w.form.resize(420, 320);
    w.ZoomTo(1);
    QCoreApplication::processEvents();
    const QRect view = w.View();
    QVERIFY2(view.width() < w.image->width() && view.height() < w.image->height(), "both scroll bars shown");
    const QImage shown = w.Shown();
    const QRgb background = w.image->palette().window().color().rgb();
    const qreal ratio = shown.devicePixelRatio();
    for (int y = view.bottom() + 1; y < w.image->height(); ++y) {
      for (int x = view.right() + 1; x < w.image->width(); ++x) {
        const QRgb pixel = shown.pixel(QPoint(x, y) * ratio);
        QVERIFY2(pixel == background, qPrintable(QStringLiteral("corner pixel (%1, %2) is %3, not the background %4")
                                                     .arg(x)
                                                     .arg(y)
                                                     .arg(Colour(pixel), Colour(background))));
      }
    }
  }

  void smallWindowScrolls() {
    ZoomWindow w;
    QVERIFY(w.Ready());
    w.form.resize(688, 300);
    QCoreApplication::processEvents();
    QCOMPARE(w.image->Scroll(), QPoint(0, 0));
    w.Key(Qt::Key_Down);
    w.Key(Qt::Key_PageDown);  // the last row
    w.Key(Qt::Key_End);       // the last column
    QCOMPARE(w.image->CursorCell(), (Cell{67, 39}));
    QVERIFY(w.image->Scroll().y() > 0);
    const QRect cursor = w.image->AreaRect(QRect(670, 390, 10, 10));
    QVERIFY2(w.View().contains(cursor), qPrintable(QDebug::toString(cursor)));
    QVERIFY(w.Choose("RBGold"));
    w.Click({66, 38});
    ExpectedGrid level;
    level(66, 38) = 5;
    QCOMPARE(level.DifferenceFromLevel(), QString());
    QCOMPARE(ShownMismatch(w.Shown(), PictureOfCells(RowsOf(level)), w.View(), w.image->Scroll()), QString());
    auto* panel = w.form.findChild<QWidget*>(QStringLiteral("Panel1"));
    QVERIFY(w.form.rect().contains(panel->geometry()));
    QVERIFY(panel->rect().contains(panel->childrenRect()));
    // A drag past the view's top edge paints on, and scrolls up to the point under
    // the pointer.
    QVERIFY(w.image->Scroll().y() > Centre({66, 20}).y());
    w.Press(Qt::LeftButton, w.CentreOnScreen({66, 36}));
    w.Move(w.CentreOnScreen({66, 20}));  // above the view
    QCOMPARE(w.image->Scroll().y(), Centre({66, 20}).y());
    w.Release(Qt::LeftButton, w.CentreOnScreen({66, 20}));
    for (int r = 20; r <= 36; ++r) level(66, r) = 5;
    QCOMPARE(level.DifferenceFromLevel(), QString());
    // The wheel scrolls back up, with Shift to the left.
    const QPoint scrolled = w.image->Scroll();
    QVERIFY(scrolled.x() > 0);
    w.Wheel(w.CentreOnScreen({30, 30}), 120 * 100, Qt::NoModifier);
    QCOMPARE(w.image->Scroll(), QPoint(scrolled.x(), 0));
    w.Wheel(w.CentreOnScreen({30, 30}), 120 * 100, Qt::ShiftModifier);
    QCOMPARE(w.image->Scroll(), QPoint(0, 0));
  }

  // Ctrl+wheel zooms one step a notch, keeping the cell under the pointer there;
  // Ctrl+Minus goes back a step, Ctrl+0 to 1; each is spoken.
  void wheelAndKeys() {
    ZoomWindow w;
    QVERIFY(w.Ready({800, 600}));
    const At cell{40, 30};
    const QPoint at = w.CentreOnScreen(cell);
    w.Wheel(at, 120, Qt::ControlModifier);
    QCOMPARE(w.image->Zoom(), 2.0);
    QCOMPARE(w.image->PicturePoint(at), Centre(cell));
    w.Wheel(at, 60, Qt::ControlModifier);  // half a notch: no step yet
    QCOMPARE(w.image->Zoom(), 2.0);
    w.Wheel(at, 60, Qt::ControlModifier);
    QCOMPARE(w.image->Zoom(), 3.0);
    QCOMPARE(CellAtPoint(w.image->PicturePoint(at).x(), w.image->PicturePoint(at).y()), (Cell{40, 30}));
    w.Key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(w.image->Zoom(), 2.0);
    w.Key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w.image->Zoom(), 1.0);
    QCOMPARE(w.image->Scroll(), QPoint(0, 0));
    w.Key(Qt::Key_Equal, Qt::ControlModifier);  // Ctrl+= as Ctrl+Plus
    QCOMPARE(w.image->Zoom(), 2.0);
  }

  void zoomKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("zoom");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+Plus") << int(Qt::Key_Plus) << ctrl << 3.0;
    QTest::newRow("Ctrl+Shift+Plus, a US keyboard's") << int(Qt::Key_Plus) << int(ctrl | Qt::ShiftModifier) << 3.0;
    QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << ctrl << 3.0;
    QTest::newRow("Ctrl+keypad Plus") << int(Qt::Key_Plus) << int(ctrl | Qt::KeypadModifier) << 3.0;
    QTest::newRow("Ctrl+Minus") << int(Qt::Key_Minus) << ctrl << 1.0;
    QTest::newRow("Ctrl+keypad Minus") << int(Qt::Key_Minus) << int(ctrl | Qt::KeypadModifier) << 1.0;
    QTest::newRow("Ctrl+0") << int(Qt::Key_0) << ctrl << 1.0;
    QTest::newRow("Plus alone") << int(Qt::Key_Plus) << 0 << 2.0;
  }
  // From zoom 2, each zoom key, with the level or the name box focused.
  void zoomKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(double, zoom);
    for (const bool inNameBox : {false, true}) {
      ZoomWindow w;
      QVERIFY(w.Ready());
      w.ZoomTo(1);
      QWidget* focus = inNameBox ? static_cast<QWidget*>(w.edit) : w.image;
      focus->setFocus();
      QTest::keyClick(focus, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
      QCOMPARE(w.image->Zoom(), zoom);
    }
  }

  // Ctrl+Shift+J: the largest zoom at which the level fits, following the
  // window's size until another zoom is chosen.
  void fitToWindow() {
    ZoomWindow w;
    QVERIFY(w.Ready());
    w.Key(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.image->Zoom(), 1.0);  // 1300 x 874 holds the level at 1 only
    QVERIFY(w.image->FitsToArea());
    w.form.resize(1400, 950);
    QCoreApplication::processEvents();
    QCOMPARE(w.image->Zoom(), 2.0);
    QCOMPARE(w.View(), w.image->rect());  // no scroll bar
    w.form.resize(900, 700);
    QCoreApplication::processEvents();
    QCOMPARE(w.image->Zoom(), 1.0);
    w.Key(Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(!w.image->FitsToArea());
    QCOMPARE(w.image->Zoom(), 2.0);
    w.form.resize(700, 700);
    QCoreApplication::processEvents();
    QCOMPARE(w.image->Zoom(), 2.0);  // no longer follows
  }

  // The same cells painted at every zoom save the same bytes as at zoom 1.
  void savedBytesAtEveryZoom() {
    QByteArray atOne;
    for (int steps = 0; steps < 4; ++steps) {
      ZoomWindow w;
      QVERIFY(w.Ready());
      w.ZoomTo(steps);
      QVERIFY(w.Choose("RBSchlange"));
      w.Click({12, 7});
      QVERIFY(w.Choose("RBGold"));
      w.Click({13, 7});
      w.Click({13, 8});
      const QByteArray bytes = w.SavedBytes(QStringLiteral("zoomed"));
      QVERIFY(!bytes.isEmpty());
      if (steps == 0) atOne = bytes;
      QCOMPARE(bytes, atOne);
      ExpectedGrid level;
      level(12, 7) = 13;
      level(13, 7) = level(13, 8) = 5;
      QCOMPARE(bytes, level.FileBytes());
    }
  }
};

int RunZoomTests(int argc, char** argv) {
  ZoomTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ZoomTest.moc"
