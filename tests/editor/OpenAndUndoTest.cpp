// Opening levels (from the command line and by a drop) and undoing and redoing
// strokes and opened levels, driven through real Qt events. After every step the
// picture must show exactly what the grid holds.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <random>
#include <vector>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"
#include "TApplication.h"

using namespace editortest;

namespace {

// A level with every kind, its corner wall taken away: what the tests open.
ExpectedGrid PaintedLevel() {
  ExpectedGrid grid;
  grid(5, 2) = 5;
  grid(6, 2) = 13;
  grid(0, 0) = 0;
  grid(30, 20) = 9;
  grid(66, 38) = 13;
  return grid;
}

// The report a failed open shows: the error's text with its period.
QString ReportOf(const std::exception_ptr& error) { return error ? ErrorReportText(ExceptionText(error)) : QString(); }

}  // namespace

class OpenAndUndoTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // What the editor starts with for each kind of FILE on its command line.
  void openAtStart_data() {
    QTest::addColumn<QString>("file");        // relative to the scratch directory
    QTest::addColumn<QByteArray>("bytes");    // what is there; null: nothing
    QTest::addColumn<bool>("opens");          // the grid becomes the painted level
    QTest::addColumn<QString>("levelName");   // in Edit1 afterwards
    QTest::addColumn<QString>("report");      // the error box's text, if any
    QTest::addColumn<QStringList>("levels");  // other level files there before

    const QByteArray level = PaintedLevel().FileBytes();
    QByteArray badCode = level;
    badCode[qsizetype{4} * 100] = 7;
    // clang-format off
    const QStringList none;
    QTest::newRow("level") << "a.lvl" << level << true << "a.lvl" << "" << none;
    QTest::newRow("level in a folder") << "d/a.lvl" << level << true << "d/a.lvl" << "" << none;
    QTest::newRow("other ending") << "a.dat" << level << true << "a.dat.lvl" << "" << none;
    QTest::newRow("new file") << "neu.lvl" << QByteArray() << false << "neu.lvl" << "" << none;
    QTest::newRow("missing folder") << "fehlt/a.lvl" << QByteArray() << false << "Level001.lvl"
                                    << "Ungültiger Dateiname.\nDatei: fehlt/a.lvl." << none;
    QTest::newRow("too short") << "a.lvl" << level.left(10879) << false << "Level001.lvl"
                               << "Versuch hinter dem Dateiende zu lesen.\na.lvl: 10879 Bytes; ein Level hat 10880."
                               << none;
    QTest::newRow("too long") << "a.lvl" << level + '\0' << false << "Level001.lvl"
                              << "Ungültige numerische Eingabe.\na.lvl: 10881 Bytes; ein Level hat 10880." << none;
    QTest::newRow("unknown code") << "a.lvl" << badCode << false << "Level001.lvl"
                                  << "Ungültige numerische Eingabe.\n"
                                     "a.lvl: Zelle Spalte 32, Zeile 1: unbekannter Code 7." << none;
    QTest::newRow("folder") << "d" << QByteArray() << false << "Level001.lvl"
                            << "Dateizugriff verweigert.\nd: keine gewöhnliche Datei." << none;
    // A file that is no level, named as the default level: the level takes the
    // first free name, so that a save replaces neither that file nor another level.
    QTest::newRow("bad Level001") << "Level001.lvl" << QByteArray("text\n") << false << "Level002.lvl"
                                  << "Versuch hinter dem Dateiende zu lesen.\n"
                                     "Level001.lvl: 5 Bytes; ein Level hat 10880." << none;
    QTest::newRow("bad file, 001 and 002 taken") << "a.lvl" << QByteArray("text\n") << false << "Level003.lvl"
                                                 << "Versuch hinter dem Dateiende zu lesen.\n"
                                                    "a.lvl: 5 Bytes; ein Level hat 10880."
                                                 << QStringList{"Level001.lvl", "Level002.lvl", "Level004.lvl"};
    // clang-format on
  }

  void openAtStart() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QFETCH(QString, levelName);
    QFETCH(QString, report);
    QFETCH(QStringList, levels);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const testsupport::WorkingDirectory inside(directory.path().toStdString());
    QVERIFY(QDir().mkdir(QStringLiteral("d")));
    if (!bytes.isNull()) QVERIFY(WriteAll(file, bytes));
    for (const QString& other : levels) QVERIFY(WriteAll(other, PaintedLevel().FileBytes()));
    const QStringList entriesBefore = QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Window w;
    QVERIFY(w.Complete());
    QCOMPARE(ReportOf(w.form.OpenAtStart(file)), report);
    QVERIFY(SameLevel(CurrentLevel(), opens ? PaintedLevel() : ExpectedGrid()));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    QCOMPARE(w.edit->text() + QStringLiteral(".lvl"), levelName);
    // The level the editor starts with is not itself a step to undo.
    w.form.Undo();
    QVERIFY(SameLevel(CurrentLevel(), opens ? PaintedLevel() : ExpectedGrid()));

    // Opening writes nothing; "Speichern" then writes the level under its name,
    // which for an opened .lvl file is that very file, with the same bytes.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
    MessageBoxWatcher watcher;
    QTest::mouseClick(w.save, Qt::LeftButton);
    QCOMPARE(watcher.seen.size(), 0);
    QCOMPARE(ReadAll(levelName), (opens ? PaintedLevel() : ExpectedGrid()).FileBytes());
    if (!bytes.isNull() && levelName != file) QCOMPARE(ReadAll(file), bytes);
    for (const QString& other : levels) QCOMPARE(ReadAll(other), PaintedLevel().FileBytes());
  }

  // A drop opens one local level file; anything else is refused and changes
  // nothing; a dropped file that is no level shows the report and changes nothing.
  void drop_data() {
    QTest::addColumn<QList<QUrl>>("urls");  // relative to the scratch directory, or absolute
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("report");

    QTest::newRow("one level") << QList<QUrl>{QUrl(QStringLiteral("a.lvl"))} << "" << true << true << "";
    QTest::newRow("two files") << QList<QUrl>{QUrl(QStringLiteral("a.lvl")), QUrl(QStringLiteral("b.lvl"))} << ""
                               << false << false << "";
    QTest::newRow("web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.lvl"))} << "" << false
                                 << false << "";
    QTest::newRow("text") << QList<QUrl>{} << "a.lvl" << false << false << "";
    QTest::newRow("not a level") << QList<QUrl>{QUrl(QStringLiteral("short.lvl"))} << "" << true << false
                                 << "Versuch hinter dem Dateiende zu lesen.\n"
                                    "%1/short.lvl: 100 Bytes; ein Level hat 10880.";
  }

  void drop() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(bool, opens);
    QFETCH(QString, report);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QDir scratch(directory.path());
    QVERIFY(WriteAll(scratch.filePath(QStringLiteral("a.lvl")), PaintedLevel().FileBytes()));
    QVERIFY(WriteAll(scratch.filePath(QStringLiteral("b.lvl")), PaintedLevel().FileBytes()));
    QVERIFY(WriteAll(scratch.filePath(QStringLiteral("short.lvl")), QByteArray(100, '\0')));

    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.Choose("RBGold"));
    w.Press(Qt::LeftButton, {205, 105});  // (20, 10)
    w.Release(Qt::LeftButton, {205, 105});
    ExpectedGrid before;
    before(20, 10) = 5;
    const QImage pictureBefore = w.Picture();

    auto* data = new QMimeData;  // owned by the test, as a drag owns its data
    QList<QUrl> absolute;
    for (const QUrl& url : urls) {
      absolute.append(url.isRelative() ? QUrl::fromLocalFile(scratch.filePath(url.path())) : url);
    }
    if (!absolute.isEmpty()) data->setUrls(absolute);
    if (!text.isEmpty()) data->setText(text);
    MessageBoxWatcher watcher;
    QCOMPARE(DragAndDrop(w.form, data), accepted);
    delete data;

    QCOMPARE(watcher.seen.isEmpty() ? QString() : watcher.seen.front().text,
             report.isEmpty() ? report : report.arg(scratch.path()));
    QVERIFY(SameLevel(CurrentLevel(), opens ? PaintedLevel() : before));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    QCOMPARE(w.edit->text(), opens ? scratch.filePath(QStringLiteral("a")) : QStringLiteral("Level001"));
    if (!opens) return;

    // Undo brings back the painted level, its picture and its name; redo the file.
    w.form.Undo();
    QVERIFY(SameLevel(CurrentLevel(), before));
    QVERIFY(w.Picture() == pictureBefore);
    QCOMPARE(w.edit->text(), QStringLiteral("Level001"));
    w.form.Redo();
    QVERIFY(SameLevel(CurrentLevel(), PaintedLevel()));
    QCOMPARE(w.edit->text(), scratch.filePath(QStringLiteral("a")));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // The keys: Ctrl+Z undoes a stroke, Ctrl+Shift+Z and Ctrl+Y redo it; while
  // Edit1 has the focus, Ctrl+Z undoes the typing and leaves the level alone.
  void keys() {
    Window w;
    QVERIFY(w.Complete());
    QVERIFY(w.ShowActive());
    QVERIFY(w.Choose("RBMauer"));
    const QImage blank = w.Picture();
    w.Press(Qt::LeftButton, {15, 15});
    w.Move({95, 15});
    w.Release(Qt::LeftButton, {95, 15});
    ExpectedGrid stroke;
    for (int c = 1; c <= 9; ++c) stroke(c, 1) = 9;
    QVERIFY(SameLevel(CurrentLevel(), stroke));
    const QImage painted = w.Picture();

    w.end->setFocus();
    QTest::keyClick(&w.form, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(SameLevel(CurrentLevel(), ExpectedGrid()));
    QVERIFY(w.Picture() == blank);
    QTest::keyClick(&w.form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(SameLevel(CurrentLevel(), stroke));
    QVERIFY(w.Picture() == painted);
    QTest::keyClick(&w.form, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&w.form, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(SameLevel(CurrentLevel(), stroke));

    w.edit->setFocus();
    QTest::keyClick(w.edit, Qt::Key_End);
    QTest::keyClicks(w.edit, QStringLiteral("x"));
    QCOMPARE(w.edit->text(), QStringLiteral("Level001x"));
    QTest::keyClick(w.edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.edit->text(), QStringLiteral("Level001"));
    QVERIFY(SameLevel(CurrentLevel(), stroke));
  }

  // Seeded random strokes, opened levels, undos and redos, against a replay of the
  // states the level went through: after every action the grid is the state the
  // history points at, and the picture is a fresh drawing of the grid.
  void randomSession() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString levelFile = QDir(directory.path()).filePath(QStringLiteral("a.lvl"));
    QVERIFY(WriteAll(levelFile, PaintedLevel().FileBytes()));

    Window w;
    QVERIFY(w.Complete());
    std::mt19937 random(1612);
    const auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::array<const char*, 4> kinds{"RBMauer", "RBGold", "RBSchlange", "RBleer"};
    std::vector<std::pair<QByteArray, QString>> states{{ExpectedGrid().FileBytes(), w.edit->text()}};
    std::size_t at = 0;

    for (int action = 0; action < 400; ++action) {
      const int roll = in(0, 99);
      if (roll < 55 || roll >= 97) {
        if (roll < 55) {
          QVERIFY(w.Choose(kinds[static_cast<std::size_t>(in(0, 3))]));
          w.Press(Qt::LeftButton, {in(-50, 720), in(-50, 450)});
          for (int moves = in(0, 4); moves > 0; --moves) w.Move({in(-50, 720), in(-50, 450)});
          w.Release(Qt::LeftButton, {0, 0});
        } else {
          w.form.OpenLevel(levelFile);
        }
        const std::pair<QByteArray, QString> now{CurrentLevel().FileBytes(), w.edit->text()};
        if (now != states[at]) {
          states.resize(at + 1);
          states.push_back(now);
          ++at;
        }
      } else if (roll < 80) {
        w.form.Undo();
        if (at > 0) --at;
      } else {
        w.form.Redo();
        if (at + 1 < states.size()) ++at;
      }
      QVERIFY2(CurrentLevel().FileBytes() == states[at].first, qPrintable(QStringLiteral("action %1").arg(action)));
      QCOMPARE(w.edit->text(), states[at].second);
      QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    }
  }
};

int RunOpenAndUndoTests(int argc, char** argv) {
  OpenAndUndoTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "OpenAndUndoTest.moc"
