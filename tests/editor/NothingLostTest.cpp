// Nothing is lost: a click gives the level the keyboard, so Space paints rather
// than ends; an unsaved level is kept and comes back with Ctrl+Shift+T; a save
// goes to the file the name means and never to one the user did not name.

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"
#include "KeptLevel.h"
#include "KeptLevelFixtures.h"
#include "KeptLevelStore.h"

using namespace editortest;

namespace {

// The names of the current folder, as bytes.
std::set<std::string> NamesHere() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// A file's bytes, by the bytes of its name.
QByteArray BytesOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Standard error into a file while it lives.
class CapturedStandardError {
 public:
  CapturedStandardError() : saved_(::dup(STDERR_FILENO)) {
    (void)std::fflush(stderr);
    const int file = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    (void)::dup2(file, STDERR_FILENO);
    (void)::close(file);
  }
  ~CapturedStandardError() { Restore(); }
  QString Text() {
    Restore();
    return Peek();
  }
  QString Peek() const {
    (void)std::fflush(stderr);
    return QString::fromUtf8(ReadAll(path_));
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    (void)std::fflush(stderr);
    (void)::dup2(saved_, STDERR_FILENO);
    (void)::close(saved_);
    saved_ = -1;
  }
  QTemporaryDir folder_;
  QString path_ = folder_.filePath(QStringLiteral("stderr"));
  int saved_;
};

}  // namespace

class NothingLostTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // A click in the level gives it the keyboard without showing the cursor; Space
  // then paints the clicked cell and never presses "Ende". A key shows the rings.
  void clickGivesTheLevelTheKeyboard() {
    Session session;
    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.ShowActive());
    QCOMPARE(QApplication::focusWidget(), w.end);
    QSignalSpy ended(w.end, &QPushButton::clicked);

    QVERIFY(w.Choose("RBMauer"));
    QTest::mouseClick(w.image, Qt::LeftButton, {}, QPoint(205, 105));  // (20, 10)
    QVERIFY(w.image->hasFocus());
    const QRect grid(0, 0, 680, 400);
    const auto shown = [&] { return w.image->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(grid); };
    QVERIFY(shown() == w.Picture().copy(grid));

    QVERIFY(w.Choose("RBGold"));
    QTest::mouseClick(w.image, Qt::LeftButton, {}, QPoint(305, 205));  // (30, 20)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(ended.count(), 0);
    ExpectedGrid expected;
    expected(20, 10) = 9;
    expected(30, 20) = 5;
    expected(31, 20) = 5;
    QCOMPARE(expected.DifferenceFromLevel(), QString());
    QVERIFY(shown() != w.Picture().copy(grid));  // the rings show after a key

    // Another click hides them again.
    QTest::mouseClick(w.image, Qt::LeftButton, {}, QPoint(405, 205));
    QVERIFY(shown() == w.Picture().copy(grid));
  }

  // What a typed name saves to.
  void typedNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");  // relative to the current folder; "~" for the home folder; empty: none
    QTest::newRow("plain") << "Level002"
                           << "Level002.lvl";
    QTest::newRow("with .lvl") << "Doppelt.lvl"
                               << "Doppelt.lvl";
    QTest::newRow("in a folder") << "sub/Cave09"
                                 << "sub/Cave09.lvl";
    QTest::newRow("home folder") << "~/sub/x"
                                 << "~/sub/x.lvl";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("folder only") << "sub/"
                                 << "";
  }

  void typedNames() {
    QFETCH(QString, typed);
    QFETCH(QString, file);
    Session session;
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir().mkdir(QStringLiteral("sub")) && QDir(home.path()).mkdir(QStringLiteral("sub")));
    Window w;
    PaintGold(w, 3, 3);
    w.TypeLevelName(typed);
    if (typed.isEmpty()) QTest::keyClick(w.edit, Qt::Key_Backspace);
    QCOMPARE(w.edit->text(), typed);
    MessageBoxWatcher watcher;
    QTest::mouseClick(w.save, Qt::LeftButton);
    qputenv("HOME", previousHome);

    const QStringList inWork = QDir().entryList(QDir::Files) + QDir(QStringLiteral("sub")).entryList(QDir::Files);
    const QStringList inHome = QDir(home.path() + QStringLiteral("/sub")).entryList(QDir::Files);
    if (file.isEmpty()) {
      QCOMPARE(watcher.seen.size(), 1);
      QCOMPARE(watcher.seen.front().text, QStringLiteral("Ungültiger Dateiname."));
      QVERIFY(inWork.isEmpty() && inHome.isEmpty());
      return;
    }
    QCOMPARE(watcher.seen.size(), 0);
    const QString path = file.startsWith(u'~') ? home.path() + file.mid(1) : file;
    QCOMPARE(ReadAll(path).size(), 10880);
    QCOMPARE(inWork.size() + inHome.size(), 1);
  }

  // A file whose name is no valid UTF-8 opens, shows as best it can, and saves
  // back to exactly its own name while the name is not edited.
  void nameThatIsNoUtf8() {
    Session session;
    const std::string file = "bad\xff.lvl";
    ExpectedGrid painted;
    painted(7, 7) = 13;
    const QByteArray level = painted.FileBytes();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, level.constData(), static_cast<std::size_t>(level.size())), level.size());
    ::close(fd);

    for (const bool byDrop : {false, true}) {
      Window w;
      if (byDrop) {
        QMimeData data;
        data.setUrls({QUrl(QStringLiteral("file://") + QDir::currentPath() + QStringLiteral("/bad%FF.lvl"))});
        MessageBoxWatcher watcher;
        QVERIFY(DragAndDrop(w.form, &data));
        QCOMPARE(!watcher.seen.isEmpty() ? watcher.seen.front().text : QString(), QString());
      } else {
        QVERIFY(!w.form.OpenAtStart(file));
      }
      QCOMPARE(painted.DifferenceFromLevel(), QString());
      QVERIFY(w.edit->text().endsWith(QStringLiteral("bad\uFFFD")));
      PaintGold(w, 4, 4);
      MessageBoxWatcher watcher;
      QTest::mouseClick(w.save, Qt::LeftButton);
      QCOMPARE(watcher.seen.size(), 0);
      QCOMPARE(NamesHere(), std::set<std::string>{file});
      ExpectedGrid saved = painted;
      saved(4, 4) = 5;
      QCOMPARE(BytesOf(file), saved.FileBytes());
      painted = saved;
    }
  }

  // The kept file's life: written after a stroke, replaced by the next, removed by
  // a save and by an undo back to the saved level.
  void keptFileLife() {
    Session session;
    Window w;
    QVERIFY(w.Complete());
    PaintGold(w, 3, 3);
    QTRY_COMPARE_WITH_TIMEOUT(KeptFiles(session.state.path()).size(), 1, 5000);
    const QString kept = KeptFiles(session.state.path()).front();
    ExpectedGrid one;
    one(3, 3) = 5;
    QVERIFY(KeptIn(session.state.path(), kept)->grid == Level);
    QCOMPARE(KeptIn(session.state.path(), kept)->name, std::string("Level001"));

    PaintGold(w, 4, 3);
    w.TypeLevelName(QStringLiteral("Cave"));
    QTRY_VERIFY_WITH_TIMEOUT(KeptIn(session.state.path(), kept) && KeptIn(session.state.path(), kept)->name == "Cave" &&
                                 KeptIn(session.state.path(), kept)->grid == Level,
                             5000);
    QCOMPARE(KeptFiles(session.state.path()), QStringList{kept});

    // Undo back to the level the editor started with: nothing to keep.
    w.form.Undo();
    w.form.Undo();
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(KeptFiles(session.state.path()).isEmpty(), 5000);

    // A save removes it at once.
    w.form.Redo();
    QTRY_COMPARE_WITH_TIMEOUT(KeptFiles(session.state.path()).size(), 1, 5000);
    QTest::mouseClick(w.save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(KeptFiles(session.state.path()).isEmpty(), 5000);
    QCOMPARE(ReadAll(QStringLiteral("Cave.lvl")), one.FileBytes());
  }

  // "Ende" keeps the level at once; the next window starts blank, and Ctrl+Shift+T
  // brings it back under its name as one step; "Speichern" writes it, and then
  // nothing is kept of it.
  void endThenReopen() {
    Session session;
    ExpectedGrid painted;
    {
      Window first;
      PaintGold(first, 5, 6);
      first.TypeLevelName(QStringLiteral("Level042"));
      QCOMPARE(ClickEnde(first), 0);
      QCOMPARE(KeptFiles(session.state.path()).size(), 1);
      painted(5, 6) = 5;
    }
    Window next;
    QVERIFY(next.ShowActive());
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());
    QCOMPARE(next.edit->text(), QStringLiteral("Level001"));
    QSignalSpy answered(&next.form, &TForm1::ReopenAnswered);
    QTest::keyClick(&next.form, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(answered.wait(5000));
    QCOMPARE(painted.DifferenceFromLevel(), QString());
    QCOMPARE(next.edit->text(), QStringLiteral("Level042"));
    QCOMPARE(PictureMismatchWithLevel(next.Picture()), QString());
    next.form.Undo();
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());
    QCOMPARE(next.edit->text(), QStringLiteral("Level001"));
    next.form.Redo();
    QTest::mouseClick(next.save, Qt::LeftButton);
    QCOMPARE(ReadAll(QStringLiteral("Level042.lvl")), painted.FileBytes());
    QTRY_VERIFY_WITH_TIMEOUT(KeptFiles(session.state.path()).isEmpty(), 5000);
    // Nothing more to bring back: the level stays as it is.
    QVERIFY(!ReopenKept(next));
    QCOMPARE(painted.DifferenceFromLevel(), QString());
  }

  // Two windows keep one level each, and neither takes the other's.
  void twoWindowsKeepOneEach() {
    Session session;
    Window a;
    Window b;
    PaintGold(a, 2, 2);
    PaintGold(b, 3, 3);  // the program-wide level holds both strokes
    QTRY_COMPARE_WITH_TIMEOUT(KeptFiles(session.state.path()).size(), 2, 5000);
    QVERIFY(!ReopenKept(a));  // b holds its level: nothing to take
    QCOMPARE(a.edit->text(), QStringLiteral("Level001"));
    QCOMPARE(KeptLevelStore((session.state.path() + QStringLiteral("/leveleditor")).toStdString()).CountAvailable(),
             0u);
  }

  // A folder of kept levels that cannot be written: the level is kept in the
  // fallback folder, editing and saving go on, and one line on standard error
  // tells why and where, however often keeping fails.
  void keptFolderThatCannotBeWritten() {
    Session session;
    QFile blocker(session.state.path() + QStringLiteral("/leveleditor"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CapturedStandardError captured;
    {
      Window w;
      PaintGold(w, 2, 2);
      QTRY_VERIFY_WITH_TIMEOUT(captured.Peek().contains(u'\n'), 5000);  // the first keep failed
      PaintGold(w, 3, 2);
      QCOMPARE(ClickEnde(w), 0);  // keeps at once, in the fallback folder
      const QStringList fallback = QDir(session.Fallback()).entryList({QStringLiteral("*.kept")}, QDir::Files);
      QCOMPARE(fallback.size(), 1);
      const QByteArray bytes = ReadAll(session.Fallback() + u'/' + fallback.front());
      QVERIFY(DecodeKeptLevel(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),  // NOLINT
                                        static_cast<std::size_t>(bytes.size())))
                  ->grid == Level);
      QTest::mouseClick(w.save, Qt::LeftButton);
      ExpectedGrid painted;
      painted(2, 2) = 5;
      painted(3, 2) = 5;
      QCOMPARE(ReadAll(QStringLiteral("Level001.lvl")), painted.FileBytes());
    }
    const QString text = captured.Text();
    QCOMPARE(text.count(u'\n'), 1);
    QVERIFY2(text.startsWith(QStringLiteral("leveleditor: cannot keep the unsaved level in '")), qPrintable(text));
    QVERIFY2(
        text.endsWith(QStringLiteral("': Not a directory; kept it in '") + session.Fallback() + QStringLiteral("'\n")),
        qPrintable(text));
  }

  // A damaged kept file is never opened as a level.
  void damagedKeptFileIsPassedOver() {
    Session session;
    const QString folder = session.state.path() + QStringLiteral("/leveleditor");
    QVERIFY(QDir().mkpath(folder));
    QFile damaged(folder + QStringLiteral("/9-1.kept"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(ExpectedGrid().FileBytes());
    damaged.close();
    Window w;
    PaintGold(w, 2, 2);
    const ExpectedGrid before = CurrentLevel();
    QVERIFY(!ReopenKept(w));
    QCOMPARE(before.DifferenceFromLevel(), QString());
    QCOMPARE(w.edit->text(), QStringLiteral("Level001"));
    QVERIFY(QFile::exists(folder + QStringLiteral("/9-1.kept")));
  }
};

int RunNothingLostTests(int argc, char** argv) {
  NothingLostTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "NothingLostTest.moc"
