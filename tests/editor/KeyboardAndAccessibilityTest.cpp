// Painting from the keyboard on the drawing area, what the window reports to
// assistive technology, and Qt's own texts in German.

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QtTest>
#include <memory>

#include "EditorFixtures.h"
#include "EventLoopWatchdog.h"

using namespace editortest;

namespace {

// The window shown and active, the keyboard on the drawing area, "Gold" chosen.
struct KeyboardWindow : Window {
  bool Ready() {
    if (!ShowActive() || !Choose("RBGold")) return false;
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Tab);
    return image->hasFocus();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(image, key, modifiers);
  }
  // Shift held down while `key` is pressed `times` times, then let go: the events a
  // keyboard sends. (QTest's clicks with a modifier press and release the modifier
  // around every single key.)
  void WithShift(Qt::Key key, int times) {
    Send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    for (int i = 0; i < times; ++i) {
      Send(QEvent::KeyPress, key, Qt::ShiftModifier);
      Send(QEvent::KeyRelease, key, Qt::ShiftModifier);
    }
    Send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  }
  void Send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(image, &event);
  }
  // What the window shows of the drawing area, cursor and all.
  QImage Shown() const { return image->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

QString NameOf(QAccessibleInterface* iface) {
  return iface ? iface->text(QAccessible::Name) : QStringLiteral("(none)");
}

}  // namespace

class KeyboardAndAccessibilityTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // Arrows move the cursor from (1, 1); Space paints; Shift+Right five times paints
  // a line as a drag does; each keyboard stroke is one step to undo.
  void paintsFromTheKeyboard() {
    KeyboardWindow w;
    QVERIFY(w.Complete());
    QVERIFY(w.Ready());
    QCOMPARE(w.image->CursorCell(), (Cell{1, 1}));

    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Space);
    ExpectedGrid one;
    one(2, 1) = 5;
    QCOMPARE(one.DifferenceFromLevel(), QString());

    w.WithShift(Qt::Key_Right, 5);
    ExpectedGrid line = one;
    for (int c = 3; c <= 7; ++c) line(c, 1) = 5;
    QCOMPARE(line.DifferenceFromLevel(), QString());
    QCOMPARE(w.image->CursorCell(), (Cell{7, 1}));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());

    w.Key(Qt::Key_Down);
    w.Key(Qt::Key_Return);
    line(7, 2) = 5;
    QCOMPARE(line.DifferenceFromLevel(), QString());

    // Three steps: the cell, the line, the cell below.
    w.form.Undo();
    line(7, 2) = 0;
    QCOMPARE(line.DifferenceFromLevel(), QString());
    w.form.Undo();
    QCOMPARE(one.DifferenceFromLevel(), QString());
    w.form.Undo();
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());
  }

  // Home, End, Page Up and Page Down go to the row's and the column's ends; the
  // cursor never leaves the grid; a press moves it to the pressed cell.
  void cursorMoves_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("times");
    QTest::addColumn<Cell>("cell");
    QTest::newRow("Home") << int(Qt::Key_Home) << 1 << Cell{0, 1};
    QTest::newRow("End") << int(Qt::Key_End) << 1 << Cell{67, 1};
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 1 << Cell{1, 0};
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 1 << Cell{1, 39};
    QTest::newRow("left past the edge") << int(Qt::Key_Left) << 5 << Cell{0, 1};
    QTest::newRow("down past the edge") << int(Qt::Key_Down) << 50 << Cell{1, 39};
  }
  void cursorMoves() {
    QFETCH(int, key);
    QFETCH(int, times);
    QFETCH(Cell, cell);
    KeyboardWindow w;
    QVERIFY(w.Complete());
    QVERIFY(w.Ready());
    w.Key(static_cast<Qt::Key>(key), Qt::NoModifier, times);
    QCOMPARE(w.image->CursorCell(), cell);
    QCOMPARE(ExpectedGrid().DifferenceFromLevel(), QString());  // moving paints nothing

    w.Press(Qt::LeftButton, {305, 205});
    w.Release(Qt::LeftButton, {305, 205});
    QCOMPARE(w.image->CursorCell(), (Cell{30, 20}));
  }

  // The cursor is drawn over the picture while the area has the focus, and never
  // into the picture: without the focus the window shows the picture alone.
  void cursorIsOnlyOnScreen() {
    KeyboardWindow w;
    QVERIFY(w.Complete());
    QVERIFY(w.Ready());
    const QRect picture = w.Picture().rect();
    QImage shown = w.Shown().copy(picture);
    QVERIFY(shown != w.Picture());
    // Around cell (1, 1): a black ring at 2 pixels out, a white one at 1.
    QCOMPARE(shown.pixel(8, 8), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(9, 9), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(15, 15), qRgb(255, 255, 255));
    QCOMPARE(PictureMismatchWithLevel(w.Picture()), QString());

    w.end->setFocus(Qt::TabFocusReason);
    QVERIFY(!w.image->hasFocus());
    QVERIFY(w.Shown().copy(picture) == w.Picture());
  }

  // The accessible tree: the window as a window, the panel as a named panel, the
  // radio buttons inside their group, the edit box named, the drawing area a table
  // of named cells whose focused cell is the cursor.
  // The level's long description (its keys, Orca's row reading) is read with it
  // until the focus first leaves it; from then on a short one, so that each
  // return to the level after a dialog is not a minute of speech.
  void longDescriptionReadOnce() {
    KeyboardWindow w;
    QVERIFY(w.Ready());
    QAccessibleInterface* level = QAccessible::queryAccessibleInterface(w.image);
    const QString first = level->text(QAccessible::Description);
    QVERIFY2(first.contains(QStringLiteral("Orca+F11")), qPrintable(first));
    w.Key(Qt::Key_Right);
    QCOMPARE(level->text(QAccessible::Description), first);
    w.save->setFocus(Qt::TabFocusReason);
    const QString later = level->text(QAccessible::Description);
    QCOMPARE(later, QStringLiteral("68 Spalten, 40 Zeilen. F1 zeigt alle Tasten."));
    w.image->setFocus(Qt::TabFocusReason);
    w.save->setFocus(Qt::TabFocusReason);
    QCOMPARE(level->text(QAccessible::Description), later);
  }

  // Tab into the name box selects its whole text, and its accessible text reports
  // all of it selected, the last character included.
  void nameBoxSelectionReportedWhole() {
    KeyboardWindow w;
    QVERIFY(w.ShowActive());
    w.save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.save, Qt::Key_Tab);
    QVERIFY(w.edit->hasFocus());
    QCOMPARE(w.edit->selectedText(), QStringLiteral("Level001"));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(w.edit)->textInterface();
    QVERIFY(text);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 8);
    QCOMPARE(text->text(start, end), QStringLiteral("Level001"));
    // One run of attributes over the whole text, from any offset in it, so that
    // a screen reader that reads the selection run by run reads all of it.
    for (int offset = 0; offset <= 8; ++offset) {
      int runStart = -1, runEnd = -1;
      QCOMPARE(text->attributes(offset, &runStart, &runEnd), QString());
      QCOMPARE(runStart, 0);
      QCOMPARE(runEnd, 8);
    }
  }

  // The name box is reported as Qt reports a line edit: an editable text with
  // its name, its text as value, and typing, the caret and the selection as the
  // box has them.
  void nameBoxIsEditableText() {
    KeyboardWindow w;
    QVERIFY(w.ShowActive());
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(w.edit);
    QVERIFY(box && box->textInterface() && box->editableTextInterface());
    QCOMPARE(box->role(), QAccessible::EditableText);
    QCOMPARE(box->text(QAccessible::Name), w.edit->accessibleName());
    QCOMPARE(box->text(QAccessible::Value), QStringLiteral("Level001"));
    QVERIFY(box->state().editable && box->state().focusable && !box->state().readOnly);
    QAccessibleTextInterface* text = box->textInterface();
    QCOMPARE(text->characterCount(), 8);
    text->setCursorPosition(5);
    QCOMPARE(w.edit->cursorPosition(), 5);
    QCOMPARE(text->cursorPosition(), 5);
    text->setSelection(0, 2, 5);
    QCOMPARE(w.edit->selectedText(), QStringLiteral("vel"));
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    box->editableTextInterface()->replaceText(5, 8, QStringLiteral("042"));
    QCOMPARE(w.edit->text(), QStringLiteral("Level042"));
    box->editableTextInterface()->insertText(0, QStringLiteral("x"));
    box->editableTextInterface()->deleteText(0, 1);
    QCOMPARE(w.edit->text(), QStringLiteral("Level042"));
    // A character's place on screen is where the box hit-tests it.
    const QRect third = text->characterRect(2);
    QVERIFY(third.isValid());
    QCOMPARE(text->offsetAtPoint(third.center() - QPoint(third.width() / 4, 0)), 2);
  }

  void accessibleTree() {
    KeyboardWindow w;
    QVERIFY(w.Complete());
    QVERIFY(w.ShowActive());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w.form);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(NameOf(window), QStringLiteral("Form1"));
    QVERIFY(!window->text(QAccessible::Description).isEmpty());

    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(w.form.findChild<QWidget*>("Panel1"));
    QCOMPARE(panel->role(), QAccessible::Pane);
    QCOMPARE(NameOf(panel), QStringLiteral("Bedienfeld"));
    QCOMPARE(panel->parent(), window);
    QStringList panelChildren;
    for (int i = 0; i < panel->childCount(); ++i) {
      panelChildren << NameOf(panel->child(i));
      QCOMPARE(panel->indexOfChild(panel->child(i)), i);
    }
    QCOMPARE(panelChildren, QStringList({"Ende", "Objekte", "Speichern", "Levelname"}));

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(w.form.findChild<QWidget*>("RB1"));
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->parent(), panel);
    QStringList kinds;
    for (int i = 0; i < group->childCount(); ++i) {
      QAccessibleInterface* button = group->child(i);
      kinds << NameOf(button);
      QCOMPARE(button->role(), QAccessible::RadioButton);
      QCOMPARE(button->parent(), group);
      QCOMPARE(group->indexOfChild(button), i);
      QCOMPARE(bool(button->state().checked), i == 3);
    }
    QCOMPARE(kinds, QStringList({"Mauer", "Gold", "Schlange", "leer"}));
    QCOMPARE(QAccessible::queryAccessibleInterface(w.edit)->role(), QAccessible::EditableText);

    QAccessibleInterface* level = QAccessible::queryAccessibleInterface(w.image);
    QCOMPARE(level->role(), QAccessible::Table);
    QCOMPARE(NameOf(level), QStringLiteral("Level"));
    QVERIFY(level->text(QAccessible::Description).contains(QStringLiteral("Pfeiltasten")));
    QVERIFY(level->state().focusable);
    QAccessibleTableInterface* table = level->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 40);
    QCOMPARE(table->columnCount(), 68);
    QCOMPARE(NameOf(table->cellAt(0, 0)), QStringLiteral("Mauer, Spalte 0, Zeile 0"));
    QCOMPARE(NameOf(table->cellAt(2, 5)), QStringLiteral("leer, Spalte 5, Zeile 2"));
    QCOMPARE(table->cellAt(2, 5), level->child(2 * 68 + 5));
    QCOMPARE(level->indexOfChild(table->cellAt(2, 5)), 2 * 68 + 5);
    QCOMPARE(table->cellAt(2, 5)->tableCellInterface()->columnIndex(), 5);
    QCOMPARE(table->cellAt(40, 0), nullptr);

    QVERIFY(w.Ready());  // Gold, the keyboard on the area
    QCOMPARE(NameOf(level->focusChild()), QStringLiteral("leer, Spalte 1, Zeile 1"));
    w.Key(Qt::Key_Right, Qt::NoModifier, 4);
    w.Key(Qt::Key_Down);
    w.Key(Qt::Key_Space);
    QCOMPARE(NameOf(level->focusChild()), QStringLiteral("Gold, Spalte 5, Zeile 2"));
    QVERIFY(level->focusChild()->state().focused);
  }

  // Qt's own texts come in German: the edit box's context menu.
  void qtTextsAreGerman() {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm"))) {
      QSKIP("Qt's German translation (qt6-translations-l10n) is not installed");
    }
    Window w;
    QVERIFY(w.Complete());
    std::unique_ptr<QMenu> menu(w.edit->createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text().remove(u'&').section(u'\t', 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("Alles auswählen")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("Löschen")), qPrintable(texts.join(u'|')));
  }
};

int RunKeyboardAndAccessibilityTests(int argc, char** argv) {
  KeyboardAndAccessibilityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "KeyboardAndAccessibilityTest.moc"
