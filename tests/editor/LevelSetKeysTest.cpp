// The keys of working through a set of levels, driven through real Qt key events
// on the shown window: saving, the open dialog, the next new level, stepping
// through a folder, copying and pasting levels, and mirrors. After each, the
// picture shows exactly the grid, and one Ctrl+Z takes it back with its name.

#include <QClipboard>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <map>
#include <optional>
#include <variant>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"
#include "LevelClipboard.h"

using namespace editortest;

namespace {

// Three levels of a set, each with one cell of its own.
ExpectedGrid LevelWith(int column, int row, int code) {
  ExpectedGrid grid;
  grid(column, row) = code;
  return grid;
}

// A level as text, one character per cell, written out here rather than taken
// from the program.
QByteArray TextOf(const ExpectedGrid& grid, const char* lineEnd = "\n") {
  QByteArray text;
  for (int r = 0; r < Rows; ++r) {
    for (int c = 0; c < Columns; ++c) {
      switch (grid.at(c, r)) {
        case 9: text += '#'; break;
        case 5: text += '$'; break;
        case 13: text += 'S'; break;
        default: text += '.'; break;
      }
    }
    text += lineEnd;
  }
  return text;
}

ExpectedGrid MirroredLeftRight(const ExpectedGrid& grid) {
  ExpectedGrid mirrored;
  for (int c = 0; c < Columns; ++c) {
    for (int r = 0; r < Rows; ++r) mirrored(Columns - 1 - c, r) = grid.at(c, r);
  }
  return mirrored;
}

ExpectedGrid MirroredTopBottom(const ExpectedGrid& grid) {
  ExpectedGrid mirrored;
  for (int c = 0; c < Columns; ++c) {
    for (int r = 0; r < Rows; ++r) mirrored(c, Rows - 1 - r) = grid.at(c, r);
  }
  return mirrored;
}

// What `lvl` prints for `arguments`, run in `directory`.
QByteArray LvlOutput(const QStringList& arguments, const QString& directory) {
  QProcess lvl;
  lvl.setWorkingDirectory(directory);
  lvl.start(QStringLiteral(LVL_BINARY), arguments);
  if (!lvl.waitForFinished(30000) || lvl.exitCode() != 0) return "(lvl failed)";
  return lvl.readAllStandardOutput();
}

// Clipboard contents that record each format whose data is read.
class CountingMimeData : public QMimeData {
 public:
  mutable QStringList read;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    read.append(mimeType);
    return QMimeData::retrieveData(mimeType, type);
  }
};

// The window shown and active in a scratch folder that is the current one, a
// gold cell painted at (20, 10) under the name Level001.
struct SetWindow : Window {
  QTemporaryDir directory;
  std::optional<testsupport::WorkingDirectory> inside;
  ExpectedGrid painted = LevelWith(20, 10, 5);

  bool Ready() {
    if (!directory.isValid() || !Complete()) return false;
    inside.emplace(directory.path().toStdString());
    if (!ShowActive() || !Choose("RBGold")) return false;
    Press(Qt::LeftButton, {205, 105});
    Release(Qt::LeftButton, {205, 105});
    image->setFocus();
    return SameLevel(CurrentLevel(), painted) && edit->text() == QStringLiteral("Level001");
  }
  QString Path(const QString& name) const { return QDir(directory.path()).filePath(name); }
  bool Write(const QString& name, const QByteArray& bytes) const {
    const QString path = Path(name);
    return QDir().mkpath(QFileInfo(path).path()) && WriteAll(path, bytes);
  }
  // A key pressed with `focus` having the keyboard.
  // The window's keys work in the active window only: after a modal box or dialog
  // the window is active again once the platform has said so.
  void Key(QWidget* focus, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (!form.isActiveWindow()) form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    focus->setFocus();
    QTest::keyClick(focus, key, modifiers);
  }
  // One Ctrl+Z on the drawing area: the painted level comes back under Level001.
  bool UndoneToPainted() {
    Key(image, Qt::Key_Z, Qt::ControlModifier);
    return SameLevel(CurrentLevel(), painted) && edit->text() == QStringLiteral("Level001") &&
           PictureMismatchWithLevel(Picture()).isEmpty();
  }
};

// Answers the modal file dialog once it shows: records what it shows, then
// chooses `file` as a user types it into the dialog's name box (the dialog reads
// its folders in the background, so a selection made before they are read may be
// lost: the answer is repeated until the dialog closes), or, where `file` is
// empty, cancels.
class FileDialogAnswer : public QObject {
 public:
  explicit FileDialogAnswer(QString file) : file_(std::move(file)) {
    connect(&poll_, &QTimer::timeout, this, [this] { Answer(); });
    poll_.start(10);
  }

  bool shown = false;
  QString title;
  QStringList filters;
  QString folder;

 private:
  void Answer() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (!shown) {
      shown = true;
      title = dialog->windowTitle();
      filters = dialog->nameFilters();
      folder = dialog->directory().absolutePath();
    }
    if (file_.isEmpty()) {
      dialog->reject();
      return;
    }
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name) name->setText(file_);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Open button calls it
  }

  QString file_;
  QTimer poll_;
};

}  // namespace

class LevelSetKeysTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // Ctrl+S from any control and Return in Edit1 save as "Speichern" does; a name
  // that cannot be saved shows the button's error box. A Return that saved gives
  // the keyboard back to the level, its cursor shown, so that a digit then chooses
  // a kind; Ctrl+S
  // leaves it where it was, as does a save that failed.
  void save_data() {
    QTest::addColumn<QString>("focus");  // the control with the keyboard
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("name");  // typed into Edit1 first
    QTest::addColumn<bool>("saves");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+S on the level") << "Image1" << int(Qt::Key_S) << ctrl << "" << true;
    QTest::newRow("Ctrl+S in Edit1") << "Edit1" << int(Qt::Key_S) << ctrl << "Level007" << true;
    QTest::newRow("Ctrl+S on a radio button") << "RBGold" << int(Qt::Key_S) << ctrl << "" << true;
    QTest::newRow("Ctrl+S on Ende") << "BEnde" << int(Qt::Key_S) << ctrl << "" << true;
    QTest::newRow("Return in Edit1") << "Edit1" << int(Qt::Key_Return) << 0 << "Level008" << true;
    QTest::newRow("Enter in Edit1") << "Edit1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "" << true;
    QTest::newRow("Ctrl+S into no folder") << "Image1" << int(Qt::Key_S) << ctrl << "missing/Level001" << false;
    QTest::newRow("Return into no folder") << "Edit1" << int(Qt::Key_Return) << 0 << "missing/Level001" << false;
  }

  void save() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, name);
    QFETCH(bool, saves);

    SetWindow w;
    QVERIFY(w.Ready());
    if (!name.isEmpty()) w.TypeLevelName(name);
    const QString levelName = w.edit->text();
    auto* control = w.form.findChild<QWidget*>(focus);
    QVERIFY(control);
    MessageBoxWatcher watcher;
    w.Key(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.edit->text(), levelName);
    const bool returnInName = focus == QStringLiteral("Edit1") && key != Qt::Key_S;
    if (saves) {
      QCOMPARE(watcher.seen.size(), 0);
      QCOMPARE(ReadAll(w.Path(levelName + QStringLiteral(".lvl"))), w.painted.FileBytes());
      QCOMPARE(w.form.focusWidget(), returnInName ? w.image : control);
      if (returnInName) {
        // The cursor's rings around the clicked cell (20, 10): black 2 pixels out,
        // over the empty cell (19, 9), which is white.
        QCOMPARE(w.image->grab().toImage().pixel(198, 98), qRgb(0, 0, 0));
        QTest::keyClick(w.image, Qt::Key_1);  // Gold was chosen: 1 chooses Mauer
        QCOMPARE(w.edit->text(), levelName);
        QVERIFY(w.form.findChild<QRadioButton*>(QStringLiteral("RBMauer"))->isChecked());
      }
      return;
    }
    QCOMPARE(w.form.focusWidget(), control);
    // The same box as the button's.
    QCOMPARE(watcher.seen.size(), 1);
    w.save->click();
    QCOMPARE(watcher.seen.size(), 2);
    QCOMPARE(watcher.seen[0].text, watcher.seen[1].text);
    QCOMPARE(watcher.seen[0].title, ProgramTitle);
    QVERIFY(!QFile::exists(w.Path(levelName + QStringLiteral(".lvl"))));
  }

  // Ctrl+O: Qt's dialog in German starting in the level's folder; the chosen file
  // opens as a drop does, a file that is no level shows the report, and Cancel
  // changes nothing.
  void openDialog_data() {
    QTest::addColumn<QString>("name");    // typed into Edit1 first
    QTest::addColumn<QString>("folder");  // where the dialog starts, relative to the scratch folder
    QTest::addColumn<QString>("choose");  // "" cancels
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("box");
    QTest::newRow("a level") << ""
                             << "."
                             << "sets/Level005.lvl" << true << false;
    QTest::newRow("from the level's folder") << "sets/Level001"
                                             << "sets"
                                             << "sets/Level005.lvl" << true << false;
    QTest::newRow("a folder that does not exist") << "nowhere/Level001"
                                                  << "."
                                                  << "sets/Level005.lvl" << true << false;
    QTest::newRow("cancelled") << ""
                               << "."
                               << "" << false << false;
    QTest::newRow("no level") << ""
                              << "."
                              << "short.lvl" << false << true;
  }

  void openDialog() {
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, choose);
    QFETCH(bool, opens);
    QFETCH(bool, box);

    SetWindow w;
    QVERIFY(w.Ready());
    const ExpectedGrid level = LevelWith(3, 3, 13);
    QVERIFY(w.Write(QStringLiteral("sets/Level005.lvl"), level.FileBytes()));
    QVERIFY(w.Write(QStringLiteral("short.lvl"), QByteArray(100, '\0')));
    if (!name.isEmpty()) w.TypeLevelName(name);
    const QString nameBefore = w.edit->text();

    FileDialogAnswer answer(choose.isEmpty() ? QString() : w.Path(choose));
    MessageBoxWatcher watcher;
    w.Key(w.image, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(answer.shown);
    QCOMPARE(answer.title, QStringLiteral("Level öffnen"));
    QCOMPARE(answer.filters, QStringList({QStringLiteral("Level (*.lvl)"), QStringLiteral("Alle Dateien (*)")}));
    QCOMPARE(answer.folder, QDir(w.Path(folder)).absolutePath());
    QCOMPARE(watcher.seen.size(), box ? 1 : 0);
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    if (!opens) {
      QVERIFY(SameLevel(CurrentLevel(), w.painted));
      QCOMPARE(w.edit->text(), nameBefore);
      QCOMPARE(ReadAll(w.Path(QStringLiteral("short.lvl"))), QByteArray(100, '\0'));
      return;
    }
    QVERIFY(SameLevel(CurrentLevel(), level));
    QCOMPARE(w.edit->text(), w.Path(QStringLiteral("sets/Level005")));
    if (name.isEmpty()) QVERIFY(w.UndoneToPainted());
  }

  // Ctrl+N: the blank level under the next free name of the set, from any control.
  void newLevel_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("existing");  // level files there
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("focus");
    const QStringList none;
    // clang-format off
    QTest::newRow("next") << "Level001" << none << "Level002" << "Image1";
    QTest::newRow("in Edit1") << "Level001" << none << "Level002" << "Edit1";
    QTest::newRow("past existing") << "Level001" << QStringList{"Level002.lvl", "Level003.lvl"} << "Level004" << "Image1";
    QTest::newRow("into a gap") << "Level001" << QStringList{"Level003.lvl"} << "Level002" << "Image1";
    QTest::newRow("past a dangling link") << "Level002" << QStringList{"@Level003.lvl"} << "Level004" << "Image1";
    QTest::newRow("width 1") << "Level9" << none << "Level10" << "Image1";
    QTest::newRow("width 2") << "Level09" << none << "Level10" << "Image1";
    QTest::newRow("width 3") << "Level099" << QStringList{"Level100.lvl"} << "Level101" << "Image1";
    QTest::newRow("width 4") << "L0099" << none << "L0100" << "Image1";
    QTest::newRow("999 to 1000") << "Level999" << none << "Level1000" << "Image1";
    QTest::newRow("folder part") << "levels/Cave09" << QStringList{"levels/Cave10.lvl"} << "levels/Cave11" << "Image1";
    QTest::newRow("no digits") << "Cave" << none << "Cave2" << "RBGold";
    QTest::newRow("no digits, 2 taken") << "Cave" << QStringList{"Cave2.lvl"} << "Cave3" << "BSpeichern";
    // clang-format on
  }

  void newLevel() {
    QFETCH(QString, name);
    QFETCH(QStringList, existing);
    QFETCH(QString, next);
    QFETCH(QString, focus);

    SetWindow w;
    QVERIFY(w.Ready());
    QDir().mkpath(w.Path(QStringLiteral("levels")));
    for (const QString& file : existing) {
      if (file.startsWith(u'@')) {
        QVERIFY(QFile::link(QStringLiteral("gone"), w.Path(file.mid(1))));
      } else {
        QVERIFY(w.Write(file, QByteArrayLiteral("not a level")));
      }
    }
    const bool typed = name != QStringLiteral("Level001");
    if (typed) w.TypeLevelName(name);
    const QByteArray folderBefore =
        QDir(w.directory.path()).entryList(QDir::AllEntries | QDir::System).join('|').toUtf8();

    w.Key(w.form.findChild<QWidget*>(focus), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w.edit->text(), next);
    QVERIFY(SameLevel(CurrentLevel(), ExpectedGrid()));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    QCOMPARE(QDir(w.directory.path()).entryList(QDir::AllEntries | QDir::System).join('|').toUtf8(), folderBefore);

    w.Key(w.image, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(SameLevel(CurrentLevel(), w.painted));
    QCOMPARE(w.edit->text(), name);
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // Ctrl+Page Down and Up step through the folder's level files in the order of
  // `ls -v`; at either end nothing changes; a file that is no level shows its
  // report, and the next step goes on past it.
  void stepThroughSet_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keys");    // D: Ctrl+Page Down, U: Ctrl+Page Up
    QTest::addColumn<QString>("opened");  // the level file shown at the end; "" the painted one
    QTest::addColumn<int>("boxes");
    // clang-format off
    QTest::newRow("next") << "Level1" << "D" << "Level2" << 0;
    QTest::newRow("2 before 10") << "Level2" << "D" << "Level10" << 0;
    QTest::newRow("from a name without a file") << "Level3" << "D" << "Level10" << 0;
    QTest::newRow("previous") << "Level10" << "U" << "Level2" << 0;
    QTest::newRow("past the last") << "Level20" << "D" << "" << 0;
    QTest::newRow("before the first") << "Level1" << "U" << "" << 0;
    QTest::newRow("onto no level, then past it") << "Level10" << "DD" << "Level20" << 1;
    QTest::newRow("back past no level") << "Level20" << "UU" << "Level10" << 1;
    QTest::newRow("there and back") << "Level1" << "DDU" << "Level2" << 0;
    QTest::newRow("in a folder") << "sub/Level1" << "D" << "sub/Level2" << 0;
    // clang-format on
  }

  void stepThroughSet() {
    QFETCH(QString, name);
    QFETCH(QString, keys);
    QFETCH(QString, opened);
    QFETCH(int, boxes);

    SetWindow w;
    QVERIFY(w.Ready());
    const std::map<QString, ExpectedGrid> levels{{QStringLiteral("Level1"), LevelWith(3, 3, 13)},
                                                 {QStringLiteral("Level2"), LevelWith(4, 4, 9)},
                                                 {QStringLiteral("Level10"), LevelWith(5, 5, 5)},
                                                 {QStringLiteral("Level20"), LevelWith(6, 6, 13)}};
    for (const QString& folder : {QString(), QStringLiteral("sub/")}) {
      for (const auto& [level, grid] : levels)
        QVERIFY(w.Write(folder + level + QStringLiteral(".lvl"), grid.FileBytes()));
      QVERIFY(w.Write(folder + QStringLiteral("Level15.lvl"), QByteArray(100, '\0')));
      QVERIFY(w.Write(folder + QStringLiteral("Level16.txt"), QByteArray(10880, '\0')));
      QVERIFY(w.Write(folder + QStringLiteral("Level17.lvl.bak"), QByteArray(10880, '\0')));
    }
    w.TypeLevelName(name);

    MessageBoxWatcher watcher;
    int changes = 0;
    for (const QChar key : keys) {
      const QString before = w.edit->text();
      w.Key(w.image, key == u'D' ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
      if (w.edit->text() != before) ++changes;
    }
    QCOMPARE(watcher.seen.size(), boxes);
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    if (opened.isEmpty()) {
      QCOMPARE(w.edit->text(), name);
      QVERIFY(SameLevel(CurrentLevel(), w.painted));
      return;
    }
    QCOMPARE(w.edit->text(), opened);
    QVERIFY(SameLevel(CurrentLevel(), levels.at(QFileInfo(opened).fileName())));
    // Each open is one step.
    for (int i = 0; i < changes; ++i) w.Key(w.image, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(SameLevel(CurrentLevel(), w.painted));
    QCOMPARE(w.edit->text(), name);
  }

  // Ctrl+C puts on the clipboard exactly what `lvl show` prints and `lvl render`
  // draws of the saved level.
  void copy() {
    SetWindow w;
    QVERIFY(w.Ready());
    QVERIFY(w.Choose("RBSchlange"));
    w.Press(Qt::LeftButton, {15, 15});
    w.Move({305, 385});
    w.Release(Qt::LeftButton, {305, 385});
    w.Key(w.image, Qt::Key_S, Qt::ControlModifier);
    w.Key(w.image, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    const QByteArray shown = LvlOutput({QStringLiteral("show"), QStringLiteral("Level001.lvl")}, w.directory.path());
    QCOMPARE(copied->text().toUtf8(), shown);
    QCOMPARE(shown, TextOf(CurrentLevel()));
    LvlOutput({QStringLiteral("render"), QStringLiteral("Level001.lvl"), QStringLiteral("Level001.png")},
              w.directory.path());
    const QByteArray rendered = ReadAll(w.Path(QStringLiteral("Level001.png")));
    QVERIFY(rendered.startsWith("\x89PNG"));
    QCOMPARE(copied->data(QStringLiteral("image/png")), rendered);
    // Copying changes nothing.
    QCOMPARE(w.edit->text(), QStringLiteral("Level001"));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // Ctrl+V: a level text becomes the level, one local file opens, anything else
  // shows why in German and changes nothing. The data of one format at most is
  // read: the copied files where they are offered, else the text, as UTF-8 where
  // it is offered so.
  void paste_data() {
    QTest::addColumn<QByteArray>("text");     // null: none
    QTest::addColumn<QByteArray>("utf8");     // the text offered as UTF-8 as well; null: not so
    QTest::addColumn<QStringList>("files");   // copied in a file manager, relative to the scratch folder
    QTest::addColumn<bool>("gnome");          // as GNOME's file managers copy them
    QTest::addColumn<QByteArray>("picture");  // a PNG picture offered; null: none
    QTest::addColumn<QString>("report");      // the box's text; "" for a paste that opens
    QTest::addColumn<QString>("name");        // Edit1 afterwards
    QTest::addColumn<QStringList>("read");    // the formats whose data the paste reads

    const ExpectedGrid level = LevelWith(7, 7, 5);
    const QByteArray text = TextOf(level);
    const QByteArray crlf = TextOf(level, "\r\n");
    const QString noLevel = QStringLiteral("Kein Level in der Zwischenablage\n");
    const QString floats = QStringLiteral("(floats)");
    const QString cells = QStringLiteral("; eine Zelle ist eines von # $ S .");
    const QStringList none;
    QByteArray tab = text;
    tab[0] = '\t';
    QByteArray foreign = text;
    foreign.replace(1, 1, "\xc3\xbc");  // ü in the second cell
    QByteArray control = text;
    control[Columns + 1 + 2] = '\x01';  // row 2, third cell
    const QByteArray no;
    const QStringList plain{"text/plain"};
    const QStringList uriList{"text/uri-list"};
    const QStringList png{"image/png"};
    const QByteArray picture = PngOf(PictureOfCells(RowsOf(level)));
    const QByteArray notPicture = PngOf(PictureOfCells(RowsOf(level)).copy(0, 0, 680, 399));  // a pixel row short
    const QString noPicture = noLevel + "Das Bild zeigt keine Zellen, wie der Editor sie zeichnet.";
    QByteArray notUtf8 = text;
    notUtf8[0] = '\xff';  // read as U+FFFD, whose first byte is no cell
    // clang-format off
    QTest::newRow("level text") << text << no << none << false << no << "" << "Level001" << plain;
    QTest::newRow("level text and a picture") << text << no << none << false << picture << "" << "Level001" << plain;
    QTest::newRow("CRLF, last line open") << crlf.chopped(2) << no << none << false << no << "" << "Level001" << plain;
    // Rectangles of cells smaller than a level are parts of one: they float, to be placed.
    QTest::newRow("short") << text.left(qsizetype{39} * (Columns + 1)) << no << none << false << no
                           << floats << "Level001" << plain;
    QTest::newRow("long") << text + text.left(Columns + 1) << no << none << false << no
                          << noLevel + "Zeile 41, Spalte 1: der Text geht über 40 Zeilen hinaus; ein Level hat 40." << "Level001" << plain;
    QTest::newRow("short line") << text.left(Columns - 1) + "\n" << no << none << false << no
                                << floats << "Level001" << plain;
    QTest::newRow("lines of two lengths") << QByteArray("##\n###\n") << no << none << false << no
                                          << noLevel + "Zeile 1, Spalte 3: die Zeile endet nach 2 Zellen; eine Zeile hat 68." << "Level001" << plain;
    QTest::newRow("long line") << QByteArray(".") + text << no << none << false << no
                               << noLevel + "Zeile 1, Spalte 69: die Zeile geht über 68 Zellen hinaus; eine Zeile hat 68." << "Level001" << plain;
    QTest::newRow("tab") << tab << no << none << false << no << noLevel + "Zeile 1, Spalte 1: unerwartet: ein Tabulator" + cells << "Level001" << plain;
    QTest::newRow("foreign letter") << foreign << no << none << false << no << noLevel + "Zeile 1, Spalte 2: unerwartet: das Zeichen 'ü'" + cells << "Level001" << plain;
    QTest::newRow("control byte") << control << no << none << false << no << noLevel + "Zeile 2, Spalte 3: unerwartet: das Steuerzeichen 0x01" + cells << "Level001" << plain;
    QTest::newRow("prose") << QByteArray("Hallo Welt") << no << none << false << no << noLevel + "Zeile 1, Spalte 1: unerwartet: das Zeichen 'H'" + cells << "Level001" << plain;
    QTest::newRow("empty text") << QByteArray("") << no << none << false << no << noLevel + "Zeile 1, Spalte 1: der Text endet nach 0 Zeilen; ein Level hat 40." << "Level001" << plain;
    QTest::newRow("UTF-8 level, other plain text") << QByteArray("Hallo Welt") << text << none << false << no << "" << "Level001"
                                                   << QStringList{"text/plain;charset=utf-8"};
    QTest::newRow("UTF-8 text, a byte that is none") << text << notUtf8 << none << false << no
                                                     << noLevel + "Zeile 1, Spalte 1: unerwartet: das Byte 0xef" + cells << "Level001"
                                                     << QStringList{"text/plain;charset=utf-8"};
    // A picture alone, as the editor copies it or `lvl render` draws it: its cells.
    QTest::newRow("a picture of the level") << no << no << none << false << picture << "" << "Level001" << png;
    QTest::newRow("a picture at twice the size") << no << no << none << false << PngOf(PictureOfCells(RowsOf(level), 2))
                                                 << "" << "Level001" << png;
    QTest::newRow("a picture of a part") << no << no << none << false << PngOf(PictureOfCells({{9, 5, 13}, {0, 5, 0}}))
                                         << floats << "Level001" << png;
    QTest::newRow("a picture of something else") << no << no << none << false << notPicture << noPicture << "Level001" << png;
    QTest::newRow("bytes that are no picture") << no << no << none << false << QByteArray("\x89PNG") << noPicture << "Level001" << png;
    QTest::newRow("empty clipboard") << no << no << none << false << no << "Einfügen: die Zwischenablage enthält keinen Text." << "Level001" << none;
    QTest::newRow("a level file") << no << no << QStringList{"Level009.lvl"} << false << no << "" << "%1/Level009" << uriList;
    QTest::newRow("a level file from GNOME") << no << no << QStringList{"Level009.lvl"} << true << no << "" << "%1/Level009"
                                             << QStringList{"x-special/gnome-copied-files"};
    QTest::newRow("a file and its path as text") << QByteArray("Level009.lvl") << no << QStringList{"Level009.lvl"} << false << no
                                                 << "" << "%1/Level009" << uriList;
    QTest::newRow("GNOME's list of no file") << no << no << none << true << no
                                             << "Einfügen: nur eine einzelne lokale Datei kann als Level geöffnet werden." << "Level001"
                                             << QStringList{"x-special/gnome-copied-files"};
    QTest::newRow("two files") << no << no << QStringList{"Level009.lvl", "Level010.lvl"} << false << no
                               << "Einfügen: nur eine einzelne lokale Datei kann als Level geöffnet werden." << "Level001" << uriList;
    QTest::newRow("a file that is no level") << no << no << QStringList{"short.lvl"} << false << no
                                             << "Versuch hinter dem Dateiende zu lesen.\n%1/short.lvl: 100 Bytes; ein Level hat 10880." << "Level001"
                                             << uriList;
    // clang-format on
  }

  void paste() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, utf8);
    QFETCH(QStringList, files);
    QFETCH(bool, gnome);
    QFETCH(QByteArray, picture);
    QFETCH(QString, report);
    QFETCH(QString, name);
    QFETCH(QStringList, read);

    SetWindow w;
    QVERIFY(w.Ready());
    const ExpectedGrid level = LevelWith(7, 7, 5);
    QVERIFY(w.Write(QStringLiteral("Level009.lvl"), level.FileBytes()));
    QVERIFY(w.Write(QStringLiteral("Level010.lvl"), level.FileBytes()));
    QVERIFY(w.Write(QStringLiteral("short.lvl"), QByteArray(100, '\0')));

    auto* data = new CountingMimeData;
    if (!text.isNull()) data->setText(QString::fromUtf8(text));
    if (!utf8.isNull()) data->setData(QStringLiteral("text/plain;charset=utf-8"), utf8);
    if (!picture.isNull()) data->setData(QStringLiteral("image/png"), picture);
    QList<QUrl> urls;
    for (const QString& file : files) urls.append(QUrl::fromLocalFile(w.Path(file)));
    if (gnome) {
      QByteArray list = "copy";
      for (const QUrl& url : urls) list += '\n' + url.toEncoded();
      data->setData(QStringLiteral("x-special/gnome-copied-files"), list);
    } else if (!urls.isEmpty()) {
      data->setUrls(urls);
    }
    QGuiApplication::clipboard()->setMimeData(data);

    MessageBoxWatcher watcher;
    w.Key(w.image, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(data->read, read);
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    const auto inScratch = [&](const QString& text) {
      return text.contains(QStringLiteral("%1")) ? text.arg(w.directory.path()) : text;
    };
    QCOMPARE(w.edit->text(), inScratch(name));
    if (report == QStringLiteral("(floats)")) {
      // Shown over the level, stored nowhere until placed; Escape drops it.
      QCOMPARE(watcher.seen.size(), 0);
      QVERIFY(SameLevel(CurrentLevel(), w.painted));
      QVERIFY(w.image->grab().toImage().convertToFormat(QImage::Format_RGB32) !=
              w.image->Picture()->Image().convertToFormat(QImage::Format_RGB32));
      w.Key(w.image, Qt::Key_Escape, Qt::NoModifier);
      QVERIFY(SameLevel(CurrentLevel(), w.painted));
      QCOMPARE(w.image->grab().toImage().convertToFormat(QImage::Format_RGB32),
               w.image->Picture()->Image().convertToFormat(QImage::Format_RGB32));
      return;
    }
    if (!report.isEmpty()) {
      QCOMPARE(watcher.seen.size(), 1);
      QCOMPARE(watcher.seen.front().text, inScratch(report));
      QVERIFY(SameLevel(CurrentLevel(), w.painted));
      return;
    }
    QCOMPARE(watcher.seen.size(), 0);
    QVERIFY(SameLevel(CurrentLevel(), level));
    QVERIFY(w.UndoneToPainted());
  }

  // A clipboard that names no format is asked no more; whether a program holds it
  // all the same tells an owner that did not answer from an empty clipboard. That
  // question is not asked of a clipboard that names its formats.
  void pasteWithoutFormats_data() {
    QTest::addColumn<bool>("text");       // a level text offered
    QTest::addColumn<bool>("owner");      // a program holds the clipboard
    QTest::addColumn<QString>("report");  // what the paste throws; "" for the level
    QTest::addColumn<int>("asked");       // times the owner question was asked
    // clang-format off
    QTest::newRow("nothing, no owner") << false << false << "Einfügen: die Zwischenablage enthält keinen Text" << 1;
    QTest::newRow("nothing, an owner") << false << true << "Einfügen: die Zwischenablage antwortet nicht" << 1;
    QTest::newRow("a level text, an owner") << true << true << "" << 0;
    // clang-format on
  }

  void pasteWithoutFormats() {
    QFETCH(bool, text);
    QFETCH(bool, owner);
    QFETCH(QString, report);
    QFETCH(int, asked);
    const ExpectedGrid level = LevelWith(7, 7, 5);
    CountingMimeData data;
    if (text) data.setText(QString::fromUtf8(TextOf(level)));
    int questions = 0;
    const auto hasOwner = [&] {
      ++questions;
      return owner;
    };
    QString thrown;
    try {
      const PastedLevel pasted = ReadPastedLevel(&data, hasOwner);
      const auto* grid = std::get_if<LevelGrid>(&pasted);
      QVERIFY(grid);
      QCOMPARE(grid->Get({7, 7}), 5);
      QCOMPARE(grid->Get({8, 7}), 0);
    } catch (const EPasteFailure& failure) {
      thrown = QString::fromUtf8(failure.what());
    }
    QCOMPARE(thrown, report);
    QCOMPARE(questions, asked);
    QCOMPARE(data.read, text ? QStringList{"text/plain"} : QStringList{});
  }

  // Shift+H mirrors left to right, Shift+V top to bottom, each one step; twice
  // gives the level back, both turn it by 180 degrees.
  void mirror_data() {
    QTest::addColumn<QString>("keys");
    QTest::newRow("H") << "H";
    QTest::newRow("V") << "V";
    QTest::newRow("HH") << "HH";
    QTest::newRow("VV") << "VV";
    QTest::newRow("HV") << "HV";
    QTest::newRow("VHVH") << "VHVH";
  }

  void mirror() {
    QFETCH(QString, keys);
    SetWindow w;
    QVERIFY(w.Ready());
    QVERIFY(w.Choose("RBSchlange"));
    w.Press(Qt::LeftButton, {15, 15});
    w.Move({105, 45});
    w.Release(Qt::LeftButton, {105, 45});
    w.painted = CurrentLevel();
    ExpectedGrid expected = w.painted;
    for (const QChar key : keys) {
      w.Key(w.image, key == u'H' ? Qt::Key_H : Qt::Key_V, Qt::ShiftModifier);
      expected = key == u'H' ? MirroredLeftRight(expected) : MirroredTopBottom(expected);
      QVERIFY(SameLevel(CurrentLevel(), expected));
      QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
    }
    QCOMPARE(SameLevel(expected, w.painted), keys.count(u'H') % 2 == 0 && keys.count(u'V') % 2 == 0);
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
      w.Key(w.image, Qt::Key_Z, Qt::ControlModifier);
      expected = keys[i] == u'H' ? MirroredLeftRight(expected) : MirroredTopBottom(expected);
      QVERIFY(SameLevel(CurrentLevel(), expected));
    }
    QVERIFY(SameLevel(CurrentLevel(), w.painted));
    QCOMPARE(w.edit->text(), QStringLiteral("Level001"));
  }

  // While Edit1 has the focus, the keys that edit text do what the edit box does,
  // and the level stays as it is.
  void editBoxKeepsItsKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");      // the key's text, as the keyboard gives it
    QTest::addColumn<QString>("text");       // Edit1 afterwards
    QTest::addColumn<QString>("clipboard");  // the clipboard's text afterwards
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Ctrl+C copies the selection") << int(Qt::Key_C) << ctrl << "\x03"
                                                 << "Level001"
                                                 << "Level001";
    QTest::newRow("Ctrl+V pastes text") << int(Qt::Key_V) << ctrl << "\x16"
                                        << "Neu"
                                        << "Neu";
    QTest::newRow("Shift+H types H") << int(Qt::Key_H) << shift << "H"
                                     << "H"
                                     << "Neu";
    QTest::newRow("Shift+V types V") << int(Qt::Key_V) << shift << "V"
                                     << "V"
                                     << "Neu";
  }

  void editBoxKeepsItsKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    SetWindow w;
    QVERIFY(w.Ready());
    QGuiApplication::clipboard()->setText(QStringLiteral("Neu"));
    w.edit->setFocus();
    w.edit->selectAll();
    MessageBoxWatcher watcher;
    QTest::sendKeyEvent(QTest::Click, w.edit, Qt::Key(key), typed, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.edit->text(), text);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(watcher.seen.size(), 0);
    QVERIFY(SameLevel(CurrentLevel(), w.painted));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }
};

int RunLevelSetKeysTests(int argc, char** argv) {
  LevelSetKeysTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "LevelSetKeysTest.moc"
