// The editor on a 1366 x 768 screen scaled by 2 (683 x 384 logical pixels), as
// its ctest entry runs it: the window fits the screen at its first showing, its
// level shown whole at 10 device pixels a cell, and clicks and keys work there.

#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"
#include "TApplication.h"

using namespace editortest;

class SmallScreenTest : public WatchedTest {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen->devicePixelRatio() != 2.0 || screen->geometry().size() != QSize(683, 384)) {
      QSKIP(
          "run with QT_SCALE_FACTOR=2 on a 1366 x 768 screen (QT_QPA_PLATFORM=offscreen:configfile=small-screen.json)");
    }
  }

  void windowFitsAtFirstShowing() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const testsupport::WorkingDirectory inside(directory.path().toStdString());
    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.ShowActive());
    const QRect screen = w.form.screen()->availableGeometry();
    QVERIFY2(screen.contains(w.form.frameGeometry()), qPrintable(QDebug::toString(w.form.frameGeometry())));
    // The panel whole, with every control inside it.
    auto* panel = w.form.findChild<QWidget*>(QStringLiteral("Panel1"));
    QVERIFY(w.form.rect().contains(panel->geometry()));
    QVERIFY(panel->rect().contains(panel->childrenRect()));
    // The level whole at 10 device pixels a cell, with no scroll bar.
    QCOMPARE(w.image->Zoom(), 0.5);
    QVERIFY(w.image->FitsToArea());
    for (const QScrollBar* bar : w.image->findChildren<QScrollBar*>()) QVERIFY(!bar->isVisible());
    ExpectedGrid level;
    QImage shown = w.image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    shown.setDevicePixelRatio(1.0);  // compared pixel for pixel
    QCOMPARE(shown.copy(0, 0, 680, 400), PictureOfCells(RowsOf(level)));

    // A click paints the cell under it; Ctrl+Plus zooms to 20 device pixels a cell.
    QVERIFY(w.Choose("RBGold"));
    w.Press(Qt::LeftButton, {52, 27});  // logical (52, 27): device (104, 54), the cell (10, 5)
    w.Release(Qt::LeftButton, {52, 27});
    level(10, 5) = 5;
    QCOMPARE(level.DifferenceFromLevel(), QString());
    w.image->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.image, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.image->Zoom(), 1.0);
    QVERIFY(!w.image->FitsToArea());
    w.Press(Qt::LeftButton, {205 - w.image->Scroll().x(), 105 - w.image->Scroll().y()});
    w.Release(Qt::LeftButton, {205 - w.image->Scroll().x(), 105 - w.image->Scroll().y()});
    level(20, 10) = 5;
    QCOMPARE(level.DifferenceFromLevel(), QString());
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(ReadAll(QStringLiteral("Level001.lvl")), level.FileBytes());
  }
};

int main(int argc, char** argv) {
  const QTemporaryDir stateHome;
  if (!stateHome.isValid() || !qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome.path()))) return 1;
  qunsetenv("XDG_RUNTIME_DIR");
  leveleditor::TApplication application(argc, argv);
  SmallScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "SmallScreenTest.moc"
