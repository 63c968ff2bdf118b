// The overview of a set (Ctrl+G), driven through real Qt events on the shown
// windows: its order against Ctrl+Page Down's, the edited level's mark and its
// unsaved picture pixel for pixel, moving and type-ahead, Return opening a level
// as Ctrl+Page Down does, files added, changed, renamed and removed by another
// program, files that are no level, Ctrl+D's name and bytes, and Delete into a
// private trash.

#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QtTest>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"
#include "KeptLevelFixtures.h"
#include "LevelPreview.h"
#include "LevelSetModel.h"
#include "OverviewWindow.h"
#include "RenderLevel.h"

using namespace editortest;

namespace {

// How long another program's change may take to show: well above the watch's
// batching, for a loaded machine.
constexpr int ShownWithin = 3000;

ExpectedGrid LevelWith(int column, int row, int code) {
  ExpectedGrid grid;
  grid(column, row) = code;
  return grid;
}

// The fill colours as the overview draws one pixel a cell, written out here.
QRgb FillOf(int code) {
  switch (code) {
    case 9: return Red;
    case 5: return Yellow;
    case 13: return DarkGreen;
    default: return White;
  }
}

struct OverviewSession : Session {
  Window w;
  QString folder = work.path();

  bool Write(const QString& name, const QByteArray& bytes) const { return WriteAll(folder + u'/' + name, bytes); }
  // Opens `name` in the editor, then Ctrl+G on the level.
  bool OpenAndShow(const QString& name) {
    if (!w.Complete() || !w.ShowActive()) return false;
    w.form.OpenLevel(folder + u'/' + name);
    w.image->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.image, Qt::Key_G, Qt::ControlModifier);
    if (Overview() == nullptr || !QTest::qWaitForWindowExposed(Overview())) return false;
    Overview()->activateWindow();
    return QTest::qWaitForWindowActive(Overview());
  }
  OverviewWindow* Overview() const { return w.form.Overview(); }
  LevelSetModel& Model() const { return Overview()->Model(); }
  QListView& List() const { return Overview()->List(); }
  QStringList Names() const {
    QStringList names;
    for (int row = 0; row < Model().rowCount(); ++row) names.append(Model().index(row).data().toString());
    return names;
  }
  QString Current() const { return List().currentIndex().data().toString(); }
  int RowOf(const QString& levelName) const { return static_cast<int>(Names().indexOf(levelName)); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&List(), static_cast<Qt::Key>(key), modifiers);
  }
  // The accessible list item of a row, as screen readers read it.
  QString Accessible(int row, QAccessible::Text text) const {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&List());
    QAccessibleInterface* item = list != nullptr ? list->child(row) : nullptr;
    return item != nullptr ? item->text(text) : QStringLiteral("(no accessible item)");
  }
  // Whether the row was read, after waiting for it, bounded.
  bool ReadSoon(int row) const {
    Model().index(row).data(LevelSetModel::CellsRole);
    return QTest::qWaitFor([&] { return Model().IsRead(row); }, ShownWithin);
  }
};

// The picture one pixel a cell that the overview should show for `grid`.
QString CellsMismatch(const QImage& cells, const ExpectedGrid& grid) {
  if (cells.size() != QSize(Columns, Rows))
    return QStringLiteral("picture of %1 x %2").arg(cells.width()).arg(cells.height());
  for (int r = 0; r < Rows; ++r) {
    for (int c = 0; c < Columns; ++c) {
      if (cells.pixel(c, r) != FillOf(grid.at(c, r))) {
        return QStringLiteral("cell (%1, %2) shows %3, expected %4")
            .arg(c)
            .arg(r)
            .arg(Colour(cells.pixel(c, r)), Colour(FillOf(grid.at(c, r))));
      }
    }
  }
  return {};
}

}  // namespace

class OverviewTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // The picture one pixel a cell, enlarged three times, is what `lvl render
  // --size 204` draws, and gives back the level it was made of.
  void pictureIsWhatLvlRenderDraws() {
    LevelGrid grid;
    grid.Reset();
    for (int c = 1; c < Columns - 1; ++c) {
      for (int r = 1; r < Rows - 1; ++r)
        grid.Set({c, r}, std::array{0, 9, 5, 13}.at(static_cast<std::size_t>((c * 7 + r * 3) % 4)));
    }
    const QImage cells = CellsPicture(grid);
    QCOMPARE(cells.size(), QSize(Columns, Rows));
    const QImage enlarged = cells.scaled(Columns * 3, Rows * 3).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(enlarged, RenderLevelWithin(grid, 204, false).convertToFormat(QImage::Format_RGB32));
    QVERIFY(GridOfCellsPicture(cells) == grid);
  }

  // The levels of the folder in the order Ctrl+Page Down steps through them,
  // hidden files, other endings, folders and dangling links left out.
  void orderAsCtrlPageDown() {
    OverviewSession s;
    for (const char* name : {"Level10.lvl", "Level2.lvl", "Level1.lvl", "cave.lvl", "Level02b.lvl"}) {
      QVERIFY(s.Write(QString::fromLatin1(name), ExpectedGrid().FileBytes()));
    }
    QVERIFY(s.Write(QStringLiteral(".hidden.lvl"), ExpectedGrid().FileBytes()));
    QVERIFY(s.Write(QStringLiteral("notes.txt"), "text"));
    QVERIFY(QDir(s.folder).mkdir(QStringLiteral("folder.lvl")));
    QVERIFY(::symlink("gone", QFile::encodeName(s.folder + QStringLiteral("/dangling.lvl")).constData()) == 0);
    QVERIFY(::symlink("Level2.lvl", QFile::encodeName(s.folder + QStringLiteral("/linked.lvl")).constData()) == 0);

    QVERIFY(s.OpenAndShow(QStringLiteral("Level1.lvl")));
    QCOMPARE(s.Names(), QStringList({"Level1", "Level2", "Level02b", "Level10", "cave", "linked"}));
    QCOMPARE(s.Current(), QStringLiteral("Level1"));
    // Ctrl+Page Down from the first steps through the same names.
    const auto shownName = [&] { return QFileInfo(s.w.edit->text()).fileName(); };
    QStringList stepped{shownName()};
    for (int i = 0; i < 8; ++i) {
      s.w.form.StepThroughSet(SetDirection::Next);
      if (shownName() != stepped.back()) stepped.append(shownName());
    }
    QCOMPARE(stepped, s.Names());
  }

  // The edited level is marked and shows its unsaved cells, on screen pixel for
  // pixel and to screen readers; a save clears the unsaved mark.
  void editedLevelMarkedAsItIs() {
    OverviewSession s;
    const ExpectedGrid first = LevelWith(5, 5, 5);
    QVERIFY(s.Write(QStringLiteral("Level001.lvl"), first.FileBytes()));
    QVERIFY(s.Write(QStringLiteral("Level002.lvl"), LevelWith(6, 6, 13).FileBytes()));
    QVERIFY(s.OpenAndShow(QStringLiteral("Level001.lvl")));
    const int row = s.RowOf(QStringLiteral("Level001"));
    QVERIFY(s.Model().index(row).data(LevelSetModel::EditedRole).toBool());
    QVERIFY(!s.Model().index(s.RowOf(QStringLiteral("Level002"))).data(LevelSetModel::EditedRole).toBool());
    QVERIFY(!s.Model().index(row).data(LevelSetModel::UnsavedRole).toBool());

    // Painting in the editor shows in the overview, unsaved.
    s.w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.w.form));
    QVERIFY(s.w.Choose("RBSchlange"));
    s.w.Press(Qt::LeftButton, Centre({20, 10}));
    s.w.Move(Centre({21, 10}));
    s.w.Release(Qt::LeftButton, Centre({21, 10}));
    ExpectedGrid painted = first;
    painted(20, 10) = painted(21, 10) = 13;
    QTRY_VERIFY_WITH_TIMEOUT(s.Model().index(row).data(LevelSetModel::UnsavedRole).toBool(), ShownWithin);
    QCOMPARE(CellsMismatch(s.Model().index(row).data(LevelSetModel::CellsRole).value<QImage>(), painted), QString());
    QCOMPARE(s.Accessible(row, QAccessible::Name), QStringLiteral("Level001"));
    // 2,720 cells: the ring's 212 walls, the gold cell, two snake cells, the rest empty.
    QCOMPARE(s.Accessible(row, QAccessible::Description),
             QStringLiteral("in Bearbeitung, ungespeichert: 212 Mauer, 1 Gold, 2 Schlange, 2.505 leer"));

    // On screen: three pixels a cell, each cell's block in its fill colour.
    s.List().setCurrentIndex(s.Model().index(s.RowOf(QStringLiteral("Level002"))));
    const QImage shown = s.List().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect item = s.List().visualRect(s.Model().index(row));
    const QPoint origin(item.left() + (item.width() - Columns * 3) / 2, item.top() + 6);
    for (int r = 0; r < Rows; ++r) {
      for (int c = 0; c < Columns; ++c) {
        for (int p = 0; p < 9; ++p) {
          const QRgb pixel = shown.pixel(origin + QPoint(c * 3 + p % 3, r * 3 + p / 3));
          if (pixel != FillOf(painted.at(c, r))) {
            QFAIL(qPrintable(QStringLiteral("cell (%1, %2) pixel %3 shows %4, expected %5")
                                 .arg(c)
                                 .arg(r)
                                 .arg(p)
                                 .arg(Colour(pixel), Colour(FillOf(painted.at(c, r))))));
          }
        }
      }
    }

    QTest::keyClick(s.w.image, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(s.folder + QStringLiteral("/Level001.lvl")), painted.FileBytes());
    QTRY_VERIFY_WITH_TIMEOUT(!s.Model().index(row).data(LevelSetModel::UnsavedRole).toBool(), ShownWithin);
    QCOMPARE(s.Accessible(row, QAccessible::Description),
             QStringLiteral("in Bearbeitung: 212 Mauer, 1 Gold, 2 Schlange, 2.505 leer"));
  }

  // The arrows, Home, End and typing the start of a name move the current level.
  void movingAndTypeAhead() {
    OverviewSession s;
    for (const char* name : {"Level001.lvl", "Level002.lvl", "Level003.lvl", "cave1.lvl", "cave2.lvl"}) {
      QVERIFY(s.Write(QString::fromLatin1(name), ExpectedGrid().FileBytes()));
    }
    QVERIFY(s.OpenAndShow(QStringLiteral("Level002.lvl")));
    QCOMPARE(s.Current(), QStringLiteral("Level002"));
    s.Key(Qt::Key_Right);
    QCOMPARE(s.Current(), QStringLiteral("Level003"));
    s.Key(Qt::Key_End);
    QCOMPARE(s.Current(), QStringLiteral("cave2"));
    s.Key(Qt::Key_Home);
    QCOMPARE(s.Current(), QStringLiteral("Level001"));
    QTest::keyClicks(&s.List(), QStringLiteral("cav"));
    QCOMPARE(s.Current(), QStringLiteral("cave1"));
    s.Key(Qt::Key_Left);
    QCOMPARE(s.Current(), QStringLiteral("Level003"));
  }

  // Return opens the current level as Ctrl+Page Down would: one step that undo
  // takes back, the overview open with its mark on the opened level.
  void returnOpensAsCtrlPageDown() {
    OverviewSession s;
    const ExpectedGrid second = LevelWith(8, 3, 9);
    QVERIFY(s.Write(QStringLiteral("Level001.lvl"), LevelWith(3, 3, 5).FileBytes()));
    QVERIFY(s.Write(QStringLiteral("Level002.lvl"), second.FileBytes()));
    QVERIFY(s.OpenAndShow(QStringLiteral("Level001.lvl")));
    s.Key(Qt::Key_Right);
    s.Key(Qt::Key_Return);
    QCOMPARE(CurrentLevel().DifferenceFromLevel(), QString());
    QVERIFY(SameLevel(CurrentLevel(), second));
    QCOMPARE(s.w.edit->text(), s.folder + QStringLiteral("/Level002"));
    QCOMPARE(PictureMismatchWithLevel(s.w.Picture()), QString());
    QVERIFY(s.Overview()->isVisible());
    QCOMPARE(s.Current(), QStringLiteral("Level002"));
    QTRY_VERIFY_WITH_TIMEOUT(s.Model().index(1).data(LevelSetModel::EditedRole).toBool(), ShownWithin);
    QVERIFY(!s.Model().index(0).data(LevelSetModel::EditedRole).toBool());
    s.w.form.Undo();
    QVERIFY(SameLevel(CurrentLevel(), LevelWith(3, 3, 5)));
    // Escape closes the overview.
    s.Key(Qt::Key_Escape);
    QVERIFY(!s.Overview()->isVisible());
  }

  // Another program's changes to the folder show, without a reload of the rest.
  void changesByOtherPrograms_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("added") << "added" << QStringList{"Level001", "Level002", "Level003", "Level005"};
    QTest::newRow("changed") << "changed" << QStringList{"Level001", "Level002", "Level003"};
    QTest::newRow("written in place") << "in place" << QStringList{"Level001", "Level002", "Level003"};
    QTest::newRow("renamed") << "renamed" << QStringList{"Level001", "Level003", "Level009"};
    QTest::newRow("removed") << "removed" << QStringList{"Level001", "Level003"};
  }
  void changesByOtherPrograms() {
    QFETCH(QString, change);
    QFETCH(QStringList, names);
    OverviewSession s;
    for (const char* name : {"Level001.lvl", "Level002.lvl", "Level003.lvl"}) {
      QVERIFY(s.Write(QString::fromLatin1(name), ExpectedGrid().FileBytes()));
    }
    QVERIFY(s.OpenAndShow(QStringLiteral("Level001.lvl")));
    QVERIFY(s.ReadSoon(1) && s.ReadSoon(2));
    const QImage third = s.Model().index(2).data(LevelSetModel::CellsRole).value<QImage>();
    const QString second = s.folder + QStringLiteral("/Level002.lvl");
    const ExpectedGrid changed = LevelWith(30, 20, 13);
    if (change == "added") QVERIFY(s.Write(QStringLiteral("Level005.lvl"), changed.FileBytes()));
    if (change == "changed") QVERIFY(s.Write(QStringLiteral("Level002.lvl"), changed.FileBytes()));
    if (change == "in place") {
      QFile file(second);
      QVERIFY(file.open(QIODevice::ReadWrite));
      const QByteArray bytes = changed.FileBytes();
      QVERIFY(file.write(bytes) == bytes.size());
    }
    if (change == "renamed") QVERIFY(QFile::rename(second, s.folder + QStringLiteral("/Level009.lvl")));
    if (change == "removed") QVERIFY(QFile::remove(second));
    QTRY_COMPARE_WITH_TIMEOUT(s.Names(), names, ShownWithin);
    // The changed level shows its new cells; the untouched keep what was read.
    const QString shown = change == "added" ? "Level005" : change == "renamed" ? "Level009" : "Level002";
    if (s.RowOf(shown) >= 0) {
      const int row = s.RowOf(shown);
      QTRY_COMPARE_WITH_TIMEOUT(CellsMismatch(s.Model().index(row).data(LevelSetModel::CellsRole).value<QImage>(),
                                              change == "renamed" ? ExpectedGrid() : changed),
                                QString(), ShownWithin);
    }
    const int thirdRow = s.RowOf(QStringLiteral("Level003"));
    QVERIFY(s.Model().IsRead(thirdRow));
    QCOMPARE(s.Model().index(thirdRow).data(LevelSetModel::CellsRole).value<QImage>(), third);
  }

  // Where the watch lost changes (the kernel's queue overflowed), the whole
  // folder is looked at again: files added, removed and rewritten meanwhile show,
  // and an untouched level keeps what was read of it.
  void rescanAfterLostChanges() {
    OverviewSession s;
    for (const char* name : {"Level001.lvl", "Level002.lvl", "Level003.lvl"}) {
      QVERIFY(s.Write(QString::fromLatin1(name), ExpectedGrid().FileBytes()));
    }
    QVERIFY(s.OpenAndShow(QStringLiteral("Level001.lvl")));
    QVERIFY(s.ReadSoon(0) && s.ReadSoon(2));
    QVERIFY(QFile::remove(s.folder + QStringLiteral("/Level002.lvl")));
    QVERIFY(s.Write(QStringLiteral("Level004.lvl"), LevelWith(3, 3, 5).FileBytes()));
    QVERIFY(s.Write(QStringLiteral("Level003.lvl"), LevelWith(4, 4, 13).FileBytes()));
    // Before the watch's batch is reported, so that only the rescan can show them.
    s.Model().Rescan();
    QCOMPARE(s.Names(), QStringList({"Level001", "Level003", "Level004"}));
    QVERIFY(s.Model().IsRead(0));
    QVERIFY(!s.Model().IsRead(1));
    QTRY_COMPARE_WITH_TIMEOUT(
        CellsMismatch(s.Model().index(1).data(LevelSetModel::CellsRole).value<QImage>(), LevelWith(4, 4, 13)),
        QString(), ShownWithin);
  }

  // A file that is no level is listed with the reason, never opened.
  void filesThatAreNoLevel_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("short") << QByteArray(100, '\0') << "Kein Level: 100 Bytes; ein Level hat 10880";
    QTest::newRow("long") << QByteArray(10881, '\0') << "Kein Level: 10881 Bytes; ein Level hat 10880";
    QByteArray unknown = ExpectedGrid().FileBytes();
    // Records 2 * 68 + 7 and 3 * 68 + 7: column 7 of rows 2 and 3.
    unknown[qsizetype{4} * (2 * Columns + 7)] = 7;
    unknown[qsizetype{4} * (3 * Columns + 7)] = 8;
    QTest::newRow("unknown codes") << unknown
                                   << "Kein Level: Zelle Spalte 7, Zeile 2: unbekannter Code 7 (und 1 weitere Zelle)";
  }
  void filesThatAreNoLevel() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    OverviewSession s;
    QVERIFY(s.Write(QStringLiteral("Level001.lvl"), LevelWith(4, 4, 5).FileBytes()));
    QVERIFY(s.Write(QStringLiteral("Level002.lvl"), bytes));
    QVERIFY(s.OpenAndShow(QStringLiteral("Level001.lvl")));
    QVERIFY(s.ReadSoon(1));
    const QModelIndex item = s.Model().index(1);
    QVERIFY(item.data(LevelSetModel::NotLevelRole).toBool());
    QVERIFY(item.data(LevelSetModel::CellsRole).value<QImage>().isNull());
    QCOMPARE(item.data(Qt::ToolTipRole).toString(), reason);
    QCOMPARE(s.Accessible(1, QAccessible::Description), reason);
    MessageBoxWatcher boxes;
    QSignalSpy told(s.Overview(), &OverviewWindow::Told);
    s.Key(Qt::Key_Right);
    s.Key(Qt::Key_Return);
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.front().front().toString(), QStringLiteral("Nicht geöffnet: ") + reason);
    QVERIFY(SameLevel(CurrentLevel(), LevelWith(4, 4, 5)));
    QCOMPARE(s.w.edit->text(), s.folder + QStringLiteral("/Level001"));
  }

  // Ctrl+D writes the level under the next free name of the set, past names
  // that anything has, and makes the copy current; the edited level is copied as
  // the editor has it.
  void duplicateUnderNextFreeName_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<bool>("edited");
    QTest::newRow("a level") << "Level002"
                             << "Level005" << false;
    QTest::newRow("the edited level, unsaved") << "Level001"
                                               << "Level005" << true;
  }
  void duplicateUnderNextFreeName() {
    QFETCH(QString, from);
    QFETCH(QString, copy);
    QFETCH(bool, edited);
    OverviewSession s;
    const ExpectedGrid second = LevelWith(9, 9, 13);
    QVERIFY(s.Write(QStringLiteral("Level001.lvl"), LevelWith(1, 1, 5).FileBytes()));
    QVERIFY(s.Write(QStringLiteral("Level002.lvl"), second.FileBytes()));
    QVERIFY(s.Write(QStringLiteral("Level003.lvl"), ExpectedGrid().FileBytes()));
    QVERIFY(::symlink("gone", QFile::encodeName(s.folder + QStringLiteral("/Level004.lvl")).constData()) == 0);
    ExpectedGrid expected = second;
    QVERIFY(s.OpenAndShow(QStringLiteral("Level001.lvl")));
    if (edited) {
      s.w.form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&s.w.form));
      QVERIFY(s.w.Choose("RBMauer"));
      s.w.Press(Qt::LeftButton, Centre({40, 30}));
      s.w.Release(Qt::LeftButton, Centre({40, 30}));
      expected = LevelWith(1, 1, 5);
      expected(40, 30) = 9;
      s.Overview()->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(s.Overview()));
      QTRY_VERIFY_WITH_TIMEOUT(s.Model().index(0).data(LevelSetModel::UnsavedRole).toBool(), ShownWithin);
    }
    s.Overview()->SelectLevel(from.toStdString() + ".lvl");
    QSignalSpy told(s.Overview(), &OverviewWindow::Told);
    s.Key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.front().front().toString(), from + QStringLiteral(" kopiert als ") + copy);
    QCOMPARE(ReadAll(s.folder + u'/' + copy + QStringLiteral(".lvl")), expected.FileBytes());
    QCOMPARE(s.Current(), copy);
    // Nothing else was written or replaced.
    QCOMPARE(ReadAll(s.folder + QStringLiteral("/Level002.lvl")), second.FileBytes());
    QCOMPARE(ReadAll(s.folder + QStringLiteral("/Level003.lvl")), ExpectedGrid().FileBytes());
    QCOMPARE(QDir(s.folder).entryList(QDir::Files | QDir::System).size(), 5);
  }

  // Delete moves the file into the trash of the run's own XDG_DATA_HOME with its
  // .trashinfo; the edited level stays in the editor and is kept.
  void deleteMovesToTrash_data() {
    QTest::addColumn<bool>("edited");
    QTest::newRow("another level") << false;
    QTest::newRow("the edited level") << true;
  }
  void deleteMovesToTrash() {
    QFETCH(bool, edited);
    OverviewSession s;
    // The run's own trash (main sets XDG_DATA_HOME), emptied for this row.
    const QString trash = QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash");
    QVERIFY(!trash.startsWith(u'/' + QStringLiteral("Trash")));
    QVERIFY(QDir(trash).removeRecursively());
    const ExpectedGrid second = LevelWith(7, 7, 5);
    QVERIFY(s.Write(QStringLiteral("Level001.lvl"), ExpectedGrid().FileBytes()));
    QVERIFY(s.Write(QStringLiteral("Level002.lvl"), second.FileBytes()));
    QVERIFY(s.Write(QStringLiteral("Level003.lvl"), ExpectedGrid().FileBytes()));
    QVERIFY(s.OpenAndShow(edited ? QStringLiteral("Level002.lvl") : QStringLiteral("Level001.lvl")));
    s.Overview()->SelectLevel("Level002.lvl");
    const QStringList keptBefore = KeptFiles(s.state.path());
    QSignalSpy told(s.Overview(), &OverviewWindow::Told);
    s.Key(Qt::Key_Delete);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.front().front().toString(), QStringLiteral("Level002 in den Papierkorb verschoben"));
    QVERIFY(!QFile::exists(s.folder + QStringLiteral("/Level002.lvl")));
    QCOMPARE(ReadAll(trash + QStringLiteral("/files/Level002.lvl")), second.FileBytes());
    const QString info = QString::fromUtf8(ReadAll(trash + QStringLiteral("/info/Level002.lvl.trashinfo")));
    QVERIFY2(info.startsWith(QStringLiteral("[Trash Info]\n")), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("\nPath=") +
                           QUrl::toPercentEncoding(s.folder + QStringLiteral("/Level002.lvl"), "/")),
             qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("\nDeletionDate=")), qPrintable(info));
    // Nothing of the trash lands beside the levels, also where the data folder
    // did not exist before.
    QCOMPARE(QDir(s.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(s.Names(), QStringList({"Level001", "Level003"}), ShownWithin);
    QVERIFY(!s.Current().isEmpty());
    if (edited) {
      // The level stays as it was, unsaved now that no file holds it, and kept.
      QVERIFY(SameLevel(CurrentLevel(), second));
      QCOMPARE(s.w.edit->text(), s.folder + QStringLiteral("/Level002"));
      QTRY_VERIFY_WITH_TIMEOUT(KeptFiles(s.state.path()).size() > keptBefore.size(), ShownWithin);
      // A file another program makes under that name meanwhile is not replaced
      // by the next save without a word.
      QVERIFY(s.Write(QStringLiteral("Level002.lvl"), "theirs"));
      MessageBoxWatcher boxes;
      // Escape closes the overview, and the editor has the keyboard again.
      s.Key(Qt::Key_Escape);
      s.w.form.activateWindow();
      QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &s.w.form, ShownWithin);
      QTest::keyClick(s.w.image, Qt::Key_S, Qt::ControlModifier);
      QCOMPARE(boxes.seen.size(), 1);
      QVERIFY2(boxes.seen.front().text.startsWith(QStringLiteral("Die Datei wurde inzwischen angelegt")),
               qPrintable(boxes.seen.front().text));
      QCOMPARE(ReadAll(s.folder + QStringLiteral("/Level002.lvl")), QByteArray("theirs"));
    }
  }

  // A folder without level files says so, until one comes.
  void emptyFolderSaysSo() {
    OverviewSession s;
    QVERIFY(s.w.Complete() && s.w.ShowActive());
    QTest::keyClick(s.w.image, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(s.Overview() != nullptr && QTest::qWaitForWindowExposed(s.Overview()));
    auto* label = s.Overview()->findChild<QLabel*>();
    QVERIFY(label != nullptr);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("Keine Level-Dateien in „%1“").arg(QDir(s.folder).canonicalPath()));
    QVERIFY(s.Write(QStringLiteral("Level001.lvl"), ExpectedGrid().FileBytes()));
    QTRY_COMPARE_WITH_TIMEOUT(s.Names(), QStringList{"Level001"}, ShownWithin);
    QVERIFY(!label->isVisible());
  }

  // A folder that goes away says so in the window.
  void folderThatCannotBeRead() {
    OverviewSession s;
    const QString inner = s.folder + QStringLiteral("/levels");
    QVERIFY(QDir().mkdir(inner));
    QVERIFY(WriteAll(inner + QStringLiteral("/Level001.lvl"), ExpectedGrid().FileBytes()));
    QVERIFY(s.OpenAndShow(QStringLiteral("levels/Level001.lvl")));
    QCOMPARE(s.Names(), QStringList{"Level001"});
    auto* label = s.Overview()->findChild<QLabel*>();
    QVERIFY(label != nullptr && !label->isVisible());
    QVERIFY(QDir(inner).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), ShownWithin);
    QCOMPARE(label->text(),
             QStringLiteral("Der Ordner „%1“ kann nicht gelesen werden: Ungültiger Dateiname").arg(inner));
    QCOMPARE(s.Names(), QStringList());
  }
};

int RunOverviewTests(int argc, char** argv) {
  OverviewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "OverviewTest.moc"
