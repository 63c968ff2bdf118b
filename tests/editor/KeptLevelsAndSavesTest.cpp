// Nothing lost on the roads of kept levels and saves: looking at kept levels and
// undoing them removes none, no count pushes one out, a kept level saves to its
// own file from any folder, a save never replaces a file made or changed since
// without telling first, a start never takes the name of an existing level, a
// level set aside comes back with its changes, and "Ende" says where a level
// could not be kept.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <map>
#include <string>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"
#include "KeptLevel.h"
#include "KeptLevelFixtures.h"
#include "LevelKeeper.h"

using namespace editortest;

namespace {

// Every kept level of a session's state folder, by its file's name.
std::map<QString, KeptLevel> KeptLevels(const Session& session) {
  std::map<QString, KeptLevel> levels;
  for (const QString& file : KeptFiles(session.state.path())) {
    if (std::optional<KeptLevel> kept = KeptIn(session.state.path(), file)) levels.emplace(file, *kept);
  }
  return levels;
}

ExpectedGrid GoldAt(int column, int row) {
  ExpectedGrid grid;
  grid(column, row) = 5;
  return grid;
}

// Whether a kept level holds exactly `grid`.
bool Holds(const KeptLevel& kept, ExpectedGrid grid) {
  LevelGrid expected;
  for (int row = 0; row < GridRows; ++row) {
    for (int column = 0; column < GridColumns; ++column) expected.Set({column, row}, grid(column, row));
  }
  return kept.grid == expected;
}

int CountHolding(const std::map<QString, KeptLevel>& levels, const ExpectedGrid& grid) {
  int count = 0;
  for (const auto& [file, kept] : levels) count += Holds(kept, grid) ? 1 : 0;
  return count;
}

// Ends a window with "Ende", the first press answered where it shows a box.
int EndWindow(Window& w) { return ClickEnde(w); }

// A level with gold at (column, row) kept by a window that ended with "Ende".
void KeepFromAnEndedWindow(int column, int row) {
  Window first;
  PaintGold(first, column, row);
  QCOMPARE(EndWindow(first), 0);
}

}  // namespace

class KeptLevelsAndSavesTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // The line on standard error at a start names every folder that holds levels.
  void noticeNamesEachFolder_data() {
    QTest::addColumn<int>("inState");
    QTest::addColumn<int>("inFallback");
    QTest::addColumn<QString>("notice");
    QTest::newRow("none") << 0 << 0 << QString();
    QTest::newRow("one") << 1 << 0
                         << "leveleditor: 1 unsaved level is kept in '/s'; Ctrl+Shift+T in the editor reopens the "
                            "newest\n";
    QTest::newRow("fallback only") << 0 << 3
                                   << "leveleditor: 3 unsaved levels are kept in '/t'; Ctrl+Shift+T in the editor "
                                      "reopens the newest\n";
    QTest::newRow("both") << 2 << 1
                          << "leveleditor: 3 unsaved levels are kept, 2 in '/s' and 1 in '/t'; Ctrl+Shift+T in the "
                             "editor reopens the newest\n";
  }

  void noticeNamesEachFolder() {
    QFETCH(int, inState);
    QFETCH(int, inFallback);
    QFETCH(QString, notice);
    std::vector<std::pair<std::string, std::size_t>> counts;
    if (inState > 0) counts.emplace_back("/s", inState);
    if (inFallback > 0) counts.emplace_back("/t", inFallback);
    QCOMPARE(QString::fromStdString(KeptLevelsNotice(counts)), notice);
  }

  // A level left by a crash, reopened, undone and replaced by other painting:
  // both stay kept.
  void undoPastAReopenKeepsTheReopenedLevel() {
    Session session;
    KeepFromAnEndedWindow(5, 5);
    Window next;
    QVERIFY(ReopenKept(next));
    QCOMPARE(GoldAt(5, 5).DifferenceFromLevel(), QString());
    next.form.Undo();
    PaintGold(next, 9, 9);
    QCOMPARE(EndWindow(next), 0);
    const auto levels = KeptLevels(session);
    QCOMPARE(CountHolding(levels, GoldAt(5, 5)), 1);
    QCOMPARE(CountHolding(levels, GoldAt(9, 9)), 1);
    QCOMPARE(levels.size(), std::size_t{2});
  }

  // Saving a level removes no other kept level of the same name that holds
  // other work.
  void savingRemovesOnlyWhatItSaved() {
    Session session;
    KeepFromAnEndedWindow(5, 5);
    Window next;
    PaintGold(next, 7, 7);  // under Level001 too
    QTest::mouseClick(next.save, Qt::LeftButton);
    QCOMPARE(EndWindow(next), 0);
    const auto levels = KeptLevels(session);
    QCOMPARE(levels.size(), std::size_t{1});
    QCOMPARE(CountHolding(levels, GoldAt(5, 5)), 1);
  }

  // Looking through kept levels with Ctrl+Shift+T, again and again, creates none
  // and removes none, however many there are.
  void browsingKeptLevelsChangesNone() {
    Session session;
    constexpr int Levels = 12;
    for (int column = 1; column <= Levels; ++column) {
      Window w;
      PaintGold(w, column, 3);
      QCOMPARE(EndWindow(w), 0);
    }
    const auto before = KeptLevels(session);
    QCOMPARE(before.size(), std::size_t{Levels});
    {
      Window looking;
      for (int shown = 0; shown < Levels; ++shown) QVERIFY(ReopenKept(looking));
      QVERIFY(!ReopenKept(looking));
      QCOMPARE(EndWindow(looking), 0);
    }
    QCOMPARE(KeptLevels(session), before);
  }

  // Twelve new unsaved levels of one session are all kept: no count removes one.
  void manyNewLevelsAreAllKept() {
    Session session;
    constexpr int Levels = 12;
    Window w;
    for (int column = 1; column <= Levels; ++column) {
      PaintGold(w, column, 4);
      w.form.NewLevelOfSet();
    }
    QCOMPARE(EndWindow(w), 0);
    const auto levels = KeptLevels(session);
    QCOMPARE(levels.size(), std::size_t{Levels});
    for (int column = 1; column <= Levels; ++column) QCOMPARE(CountHolding(levels, GoldAt(column, 4)), 1);
  }

  // A level kept in one folder and reopened in another saves to its own file.
  void aKeptLevelSavesToItsOwnFile() {
    Session session;
    QTemporaryDir elsewhere;
    const QByteArray blank = ExpectedGrid().FileBytes();
    QVERIFY(WriteAll(QStringLiteral("Level007.lvl"), blank));
    QVERIFY(WriteAll(elsewhere.filePath(QStringLiteral("Level007.lvl")), GoldAt(1, 1).FileBytes()));
    {
      Window first;
      first.form.OpenLevel(QStringLiteral("Level007.lvl"));
      PaintGold(first, 6, 6);
      QCOMPARE(EndWindow(first), 0);
    }
    const QString original = QDir::current().filePath(QStringLiteral("Level007.lvl"));
    testsupport::WorkingDirectory inElsewhere(elsewhere.path().toStdString());
    Window next;
    QVERIFY(ReopenKept(next));
    QCOMPARE(next.edit->text(), original.chopped(4));
    QTest::mouseClick(next.save, Qt::LeftButton);
    QCOMPARE(ReadAll(original), GoldAt(6, 6).FileBytes());
    QCOMPARE(ReadAll(elsewhere.filePath(QStringLiteral("Level007.lvl"))), GoldAt(1, 1).FileBytes());
  }

  // How the level got its name, and what another program did to its file before
  // the save: where that replaced or made a file, the first save writes nothing
  // and says so; the second replaces it.
  void savesNeverLandBySurprise_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("refused");
    QTest::newRow("start, file made meanwhile") << "start" << true;
    QTest::newRow("Ctrl+N, file made meanwhile") << "new" << true;
    QTest::newRow("failed open, file made meanwhile") << "failed open" << true;
    QTest::newRow("opened file changed meanwhile") << "opened" << true;
    QTest::newRow("reopened kept level, file changed meanwhile") << "reopened" << true;
    QTest::newRow("typed name of an existing file") << "typed" << false;
    QTest::newRow("opened file touched, not changed") << "touched" << false;
  }

  void savesNeverLandBySurprise() {
    QFETCH(QString, road);
    QFETCH(bool, refused);
    Session session;
    const QByteArray theirs = GoldAt(30, 30).FileBytes();
    QString file = QStringLiteral("Level001.lvl");
    std::optional<Window> w;
    if (road == QStringLiteral("reopened")) {
      QVERIFY(WriteAll(file, ExpectedGrid().FileBytes()));
      {
        Window first;
        first.form.OpenLevel(file);
        PaintGold(first, 2, 2);
        QCOMPARE(EndWindow(first), 0);
      }
      w.emplace();
      QVERIFY(ReopenKept(*w));
    } else if (road == QStringLiteral("opened") || road == QStringLiteral("touched")) {
      QVERIFY(WriteAll(file, ExpectedGrid().FileBytes()));
      w.emplace();
      w->form.OpenLevel(file);
    } else if (road == QStringLiteral("failed open")) {
      QVERIFY(WriteAll(QStringLiteral("Broken.lvl"), "no level"));
      w.emplace();
      QVERIFY(w->form.OpenAtStart(std::string("Broken.lvl")));
    } else if (road == QStringLiteral("new")) {
      QVERIFY(WriteAll(file, ExpectedGrid().FileBytes()));
      w.emplace();
      w->form.OpenLevel(file);
      w->form.NewLevelOfSet();
      file = QStringLiteral("Level002.lvl");
    } else {
      w.emplace();
    }
    QCOMPARE(w->edit->text() + QStringLiteral(".lvl"),
             road == QStringLiteral("typed") ? QStringLiteral("Level001.lvl") : file);
    PaintGold(*w, 3, 3);
    if (road == QStringLiteral("typed")) {
      file = QStringLiteral("Other.lvl");
      QVERIFY(WriteAll(file, theirs));
      w->TypeLevelName(QStringLiteral("Other"));
    } else if (road == QStringLiteral("touched")) {
      QVERIFY(WriteAll(file, ExpectedGrid().FileBytes()));  // rewritten with the same level
    } else {
      QVERIFY(WriteAll(file, theirs));
    }
    const QByteArray ours = CurrentLevel().FileBytes();
    {
      MessageBoxWatcher watcher;
      QTest::mouseClick(w->save, Qt::LeftButton);
      if (!refused) {
        QCOMPARE(watcher.seen.size(), 0);
        QCOMPARE(ReadAll(file), ours);
        return;
      }
      QCOMPARE(watcher.seen.size(), 1);
      QVERIFY2(watcher.seen.front().text.contains(file), qPrintable(watcher.seen.front().text));
      QVERIFY2(watcher.seen.front().text.contains(QStringLiteral("inzwischen")), qPrintable(watcher.seen.front().text));
      QCOMPARE(ReadAll(file), theirs);
    }
    // Told once: "Speichern" again replaces that very version.
    MessageBoxWatcher watcher;
    QTest::mouseClick(w->save, Qt::LeftButton);
    QCOMPARE(watcher.seen.size(), 0);
    QCOMPARE(ReadAll(file), ours);
  }

  // A start in a folder with Level001.lvl takes the first free name; a name on
  // the command line without ".lvl" opens that level file.
  void startNames() {
    Session session;
    QVERIFY(WriteAll(QStringLiteral("Level001.lvl"), GoldAt(1, 1).FileBytes()));
    QVERIFY(WriteAll(QStringLiteral("Level002.lvl"), GoldAt(2, 2).FileBytes()));
    {
      Window w;
      QCOMPARE(w.edit->text(), QStringLiteral("Level003"));
    }
    Window named;
    QVERIFY(!named.form.OpenAtStart(std::string("Level002")));
    QCOMPARE(GoldAt(2, 2).DifferenceFromLevel(), QString());
    QCOMPARE(named.edit->text(), QStringLiteral("Level002"));
  }

  // Back to a level set aside with unsaved changes, by the keys of the set: the
  // changes show, and a save writes them.
  void comingBackShowsTheChanges() {
    Session session;
    QVERIFY(WriteAll(QStringLiteral("Level001.lvl"), ExpectedGrid().FileBytes()));
    QVERIFY(WriteAll(QStringLiteral("Level002.lvl"), GoldAt(2, 2).FileBytes()));
    Window w;
    w.form.OpenLevel(QStringLiteral("Level001.lvl"));
    PaintGold(w, 8, 8);
    w.form.StepThroughSet(SetDirection::Next);
    QCOMPARE(w.edit->text(), QStringLiteral("Level002"));
    w.form.StepThroughSet(SetDirection::Previous);
    QCOMPARE(w.edit->text(), QStringLiteral("Level001"));
    QCOMPARE(GoldAt(8, 8).DifferenceFromLevel(), QString());
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(ReadAll(QStringLiteral("Level001.lvl")), GoldAt(8, 8).FileBytes());
    // Undo goes back through the set as it came.
    w.form.Undo();
    QCOMPARE(w.edit->text(), QStringLiteral("Level002"));
    QCOMPARE(GoldAt(2, 2).DifferenceFromLevel(), QString());
  }

  // Ctrl+Z in the name box undoes the typing, then the level's last step.
  void undoInTheNameBox() {
    Session session;
    Window w;
    QVERIFY(w.Choose("RBGold"));
    PaintGold(w, 4, 4);
    QCOMPARE(GoldAt(4, 4).DifferenceFromLevel(), QString());
    QVERIFY(w.ShowActive());
    w.edit->setFocus();
    w.edit->end(false);
    QTest::keyClicks(w.edit, QStringLiteral("x"));
    QCOMPARE(w.edit->text(), QStringLiteral("Level001x"));
    QCOMPARE(GoldAt(4, 4).DifferenceFromLevel(), QString());
    QTest::keyClick(w.edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.edit->text(), QStringLiteral("Level001"));
    QCOMPARE(GoldAt(4, 4).DifferenceFromLevel(), QString());
    QTest::keyClick(w.edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());
    QCOMPARE(w.edit->text(), QStringLiteral("Level001"));
    QVERIFY(w.edit->hasFocus());
  }

  // Where no folder takes the level, "Ende" or closing the window says where and
  // why and the window stays; the next "Ende" or close ends it.
  void endTellsWhereNothingTakesTheLevel_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Ende") << false;
    QTest::newRow("closing the window") << true;
  }

  void endTellsWhereNothingTakesTheLevel() {
    QFETCH(bool, byClosing);
    Session session;
    QVERIFY(WriteAll(session.state.path() + QStringLiteral("/leveleditor"), "a file"));
    const QString blockedTemporary = session.temporary.filePath(QStringLiteral("file"));
    QVERIFY(WriteAll(blockedTemporary, "a file"));
    qputenv("TMPDIR", QFile::encodeName(blockedTemporary));
    Window w;
    PaintGold(w, 3, 3);
    MessageBoxWatcher watcher;
    int presses = 0;
    const auto end = [&] {
      if (byClosing) {
        w.form.close();
      } else {
        QTest::mouseClick(w.end, Qt::LeftButton);
      }
      ++presses;
    };
    w.form.show();
    QTimer::singleShot(0, &w.form, [&] {
      end();
      QCOMPARE(w.form.isVisible(), true);
      QTimer::singleShot(0, &w.form, end);
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(presses, 2);
    QVERIFY(!w.form.isVisible() || !byClosing);
    QCOMPARE(watcher.seen.size(), 1);
    const QString text = watcher.seen.front().text;
    QVERIFY2(text.contains(session.state.path() + QStringLiteral("/leveleditor")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ungültiger Dateiname")), qPrintable(text));
  }

  // A folder of kept levels on a file system that stops answering (a FUSE file
  // system whose process is stopped): painting goes on, and "Ende" gives up
  // waiting within its bound and says so.
  void stalledFolderFreezesNothing() {
    if (::geteuid() != 0) QSKIP("mounting a FUSE file system here needs root");
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) QSKIP("bindfs is not installed");
    Session session;
    QTemporaryDir below;
    QTemporaryDir mount;
    QProcess fuse;
    fuse.start(bindfs, {QStringLiteral("-f"), below.path(), mount.path()});
    QVERIFY(fuse.waitForStarted());
    const auto mounted = [&] {
      return QProcess::execute(QStringLiteral("mountpoint"), {QStringLiteral("-q"), mount.path()}) == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(mounted(), 5000);
    qputenv("XDG_STATE_HOME", QFile::encodeName(mount.path()));
    const auto resume = [&] {
      ::kill(static_cast<pid_t>(fuse.processId()), SIGCONT);
      QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), mount.path()});
      fuse.waitForFinished(5000);
    };
    ::kill(static_cast<pid_t>(fuse.processId()), SIGSTOP);
    {
      Window w;
      // Many keeps are asked for while the first one hangs; every stroke paints.
      QElapsedTimer painting;
      painting.start();
      for (int column = 1; column <= 30; ++column) {
        PaintGold(w, column, 12);
        QTest::qWait(5);
      }
      ExpectedGrid expected;
      for (int column = 1; column <= 30; ++column) expected(column, 12) = 5;
      QCOMPARE(expected.DifferenceFromLevel(), QString());
      QVERIFY2(painting.elapsed() < 2000, qPrintable(QString::number(painting.elapsed())));
      MessageBoxWatcher watcher;
      QElapsedTimer ending;
      ending.start();
      QTimer::singleShot(0, &w.form, [&] {
        QTest::mouseClick(w.end, Qt::LeftButton);
        QTimer::singleShot(0, &w.form, [&] {
          resume();
          QTest::mouseClick(w.end, Qt::LeftButton);
        });
      });
      QCOMPARE(QCoreApplication::exec(), 0);
      QCOMPARE(watcher.seen.size(), 1);
      QVERIFY2(watcher.seen.front().text.contains(QStringLiteral("antwortet nicht")),
               qPrintable(watcher.seen.front().text));
      QVERIFY2(watcher.seen.front().text.contains(mount.path()), qPrintable(watcher.seen.front().text));
    }
    if (fuse.state() != QProcess::NotRunning) resume();
  }
};

int RunKeptLevelsAndSavesTests(int argc, char** argv) {
  KeptLevelsAndSavesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "KeptLevelsAndSavesTest.moc"
