/*
 * Builds the accessible tree of the editor window through one factory, which picks an interface by
 * a widget's type, object name and parent and leaves other widgets to Qt. The radio buttons are
 * moved under their group, though in the widget tree they are its siblings: panel, group and
 * button each report their side of that, and the three must agree. The drawing area becomes a
 * table whose cells are no widgets; the table makes them on demand and deletes them. The factory
 * has to be installed before these widgets are first asked for their interfaces, as Qt keeps the
 * interface it made for an object.
 */
#include "EditorAccessibility.h"

#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <map>

#include "AccessibleNameBox.h"
#include "CellEdits.h"
#include "LevelGrid.h"
#include "ObjectKind.h"
#include "TImage.h"
#include "Unit1.h"

namespace leveleditor {
namespace {

// A string_view need not end in a null character, so its length is passed along.
QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The radio buttons of the object kinds, in the panel that holds them.
QList<QWidget*> KindButtons(const QWidget* panel) {
  // The order is that of ObjectKinds and becomes the index of each button in its group. A kind
  // whose button is not a direct child of the panel is skipped, so indices may differ from those
  // of ObjectKinds.
  QList<QWidget*> buttons;
  for (const ObjectKind& kind : ObjectKinds) {
    if (auto* button = panel->findChild<QRadioButton*>(FromView(kind.radioButton), Qt::FindDirectChildrenOnly)) {
      buttons.append(button);
    }
  }
  return buttons;
}

// Accessible children given as a list of widgets rather than the widget tree.
class WidgetWithChildren : public QAccessibleWidget {
 public:
  WidgetWithChildren(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  // Count, child and index are all worked out from Children() at each call, so they agree with one
  // another and follow widgets that come or go. A subclass needs to supply only that list.
  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = Children();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // An interface whose object is no widget casts to null, which is not in the list, and so gives
    // -1 as well.
    return child ? static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
  }

 protected:
  virtual QList<QWidget*> Children() const = 0;
};

// Panel1: a panel, not the window frame its QFrame would be reported as; the
// radio buttons are reported under their group instead of here.
class AccessiblePanel : public WidgetWithChildren {
 public:
  explicit AccessiblePanel(QWidget* panel) : WidgetWithChildren(panel, QAccessible::Pane) {}

 protected:
  QList<QWidget*> Children() const override {
    const QList<QWidget*> kinds = KindButtons(widget());
    QList<QWidget*> children;
    for (QWidget* child : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // A button listed here too would appear twice in the tree, once under a parent it does not
      // name as its own. Windows are left out because they stand at the top level even when they
      // have a parent widget.
      if (!child->isWindow() && !kinds.contains(child)) children.append(child);
    }
    return children;
  }
};

// RB1, the frame "Objekte": the group of the four radio buttons that lie over it.
class AccessibleKindGroup : public WidgetWithChildren {
 public:
  explicit AccessibleKindGroup(QGroupBox* group) : WidgetWithChildren(group, QAccessible::Grouping) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<QGroupBox*>(widget())->title();
    return WidgetWithChildren::text(t);
  }

 protected:
  // The buttons lie beside the group box and not in it, so they are looked up in its parent. The
  // factory makes this interface only for a group inside the panel, so there is a parent.
  QList<QWidget*> Children() const override { return KindButtons(widget()->parentWidget()); }
};

// One of the four radio buttons, reported inside its group.
class AccessibleKindButton : public QAccessibleWidget {
 public:
  AccessibleKindButton(QRadioButton* button, QGroupBox* group)
      : QAccessibleWidget(button, QAccessible::RadioButton), group_(group) {}

  QAccessibleInterface* parent() const override {
    // Must name the group whose Children() lists this button, or walking up and down the tree
    // would give different answers. Where the group was not found or has been destroyed, group_ is
    // null and the button falls back to its widget parent.
    return group_ ? QAccessible::queryAccessibleInterface(group_) : QAccessibleWidget::parent();
  }
  QString text(QAccessible::Text t) const override {
    // The ampersand marks the keyboard shortcut's letter and is not part of the name: "&Abc" is
    // read as "Abc".
    if (t == QAccessible::Name) return Button()->text().remove(u'&');
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // QAccessibleWidget describes widgets in general and knows nothing of a button's check mark,
    // so both flags are added here.
    state.checkable = true;
    state.checked = Button()->isChecked();
    return state;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      // click() acts as the user's click does: it checks the button and emits its signals, and
      // does nothing while the button is disabled.
      Button()->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  QRadioButton* Button() const { return static_cast<QRadioButton*>(widget()); }
  QPointer<QGroupBox> group_;
};

class AccessibleLevel;

// One cell of the drawing area's table.
class AccessibleLevelCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  // The plain pointer to the table is enough because the table deletes its cells in its
  // destructor. The image is a widget that can go first, so it is held in a QPointer and checked
  // before use.
  AccessibleLevelCell(AccessibleLevel* table, TImage* image, Cell cell) : table_(table), image_(image), cell_(cell) {}

  bool isValid() const override { return !image_.isNull(); }
  // No QObject stands behind a cell, so Qt cannot find its interface by object; the table
  // registers it and looks it up by its id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return image_ ? image_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? AccessibleCellName(cell_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!image_) return {};
    // The square starts in the picture's pixels, column 3 and row 2 giving x 30 and y 20. AreaRect
    // turns it into the area's pixels, and the shift by the area's origin on the screen makes it
    // global, as rect() must be.
    const QRect shown = image_->AreaRect(QRect(cell_.column * CellSize, cell_.row * CellSize, CellSize, CellSize));
    return shown.translated(image_->mapToGlobal(QPoint(0, 0)));
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    // True for one cell at most, and for the same one that the table's focusChild returns.
    state.focused = image_ && image_->hasFocus() && image_->CursorCell() == cell_;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  int columnExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  int columnIndex() const override { return cell_.column; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int rowIndex() const override { return cell_.row; }
  bool isSelected() const override { return false; }
  QAccessibleInterface* table() const override;

 private:
  AccessibleLevel* table_;
  QPointer<TImage> image_;
  Cell cell_;
};

// Image1: a table of the level's cells, its children in the order of CellIndex,
// whose focused cell is the keyboard's cursor while the area has the focus.
class AccessibleLevel : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit AccessibleLevel(TImage* image) : QAccessibleWidget(image, QAccessible::Table) {}
  ~AccessibleLevel() override {
    // The cells belong to no QObject whose end would remove them, so the table has to delete each
    // one it registered.
    for (const auto& [index, id] : cells_) QAccessible::deleteAccessibleInterface(id);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  // Counts the cells without making their interfaces; child() makes one when it is asked for.
  int childCount() const override { return CellCount; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= CellCount) return nullptr;
    return CellInterface(CellAtIndex(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // tableCellInterface() is not a const method, hence the const_cast; nothing is changed through
    // it.
    const QAccessibleTableCellInterface* cell =
        child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    // Interfaces that are no table cells, and cells of another table, are not children of this
    // one. The index is worked out from the position, without a search.
    if (!cell || child->parent() != this) return -1;
    return CellIndex({cell->columnIndex(), cell->rowIndex()});
  }
  QAccessibleInterface* focusChild() const override {
    return Image()->hasFocus() ? CellInterface(Image()->CursorCell()) : nullptr;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // From the screen to the area and on to the picture's pixels, in which the grid is measured. A
    // point off the grid has no cell and gives null.
    const QPoint local = Image()->PicturePoint(Image()->mapFromGlobal(QPointF(x, y)));
    return IsPointOnGrid(local.x(), local.y()) ? CellInterface(CellAtPoint(local.x(), local.y())) : nullptr;
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // Qt passes the row first, while Cell holds the column first.
    const Cell cell{column, row};
    return IsInGrid(cell) ? CellInterface(cell) : nullptr;
  }
  // No cell, row or column is reported as selected, in line with isSelected() of the cells, and
  // requests to select or unselect are refused.
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  // Columns and rows are numbered from 0 here, as in columnIndex() and rowIndex().
  QString columnDescription(int column) const override { return QStringLiteral("Spalte %1").arg(column); }
  QString rowDescription(int row) const override { return QStringLiteral("Zeile %1").arg(row); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return GridColumns; }
  int rowCount() const override { return GridRows; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  // Nothing to update: a cell's interface holds only its position, and its name is read from the
  // level each time it is asked for.
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  TImage* Image() const { return static_cast<TImage*>(widget()); }

  // Cell interfaces are made when first asked for and registered, so that they
  // keep one identity for assistive technology; they go with the table.
  QAccessibleInterface* CellInterface(Cell cell) const {
    const int index = CellIndex(cell);
    if (const auto found = cells_.find(index); found != cells_.end()) {
      // The map keeps ids, not pointers; Qt's registry gives the interface for an id.
      return QAccessible::accessibleInterface(found->second);
    }
    // Qt's query methods are const, yet a first query has to make the cell, and the cell keeps a
    // non-const pointer to its table. For the same reason cells_ is mutable.
    auto* self = const_cast<AccessibleLevel*>(this);
    auto* made = new AccessibleLevelCell(self, Image(), cell);
    // Without the entry in cells_ the next query would make a second interface for the same cell,
    // and the destructor would miss this one.
    cells_.emplace(index, QAccessible::registerAccessibleInterface(made));
    return made;
  }

  mutable std::map<int, QAccessible::Id> cells_;
};

// Defined only here because turning the table's pointer into a QAccessibleInterface needs the
// complete class AccessibleLevel, which itself uses the cell's class.
QAccessibleInterface* AccessibleLevelCell::parent() const { return table_; }
QAccessibleInterface* AccessibleLevelCell::table() const { return table_; }

// The panel of an editor window, found from one of its controls.
bool InEditorPanel(const QWidget* widget) {
  const QWidget* panel = widget->parentWidget();
  // The name alone would also match a panel of another window, so the panel's parent must be the
  // editor's form.
  return panel && panel->objectName() == QLatin1String("Panel1") && qobject_cast<TForm1*>(panel->parentWidget());
}

QAccessibleInterface* EditorControlFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  // Null means "not mine" and lets Qt go on to its other factories. The form and the image are
  // known by their type; the panel and its controls also need the right name or place.
  if (qobject_cast<TForm1*>(widget)) return new QAccessibleWidget(widget, QAccessible::Window);
  if (auto* image = qobject_cast<TImage*>(widget)) return new AccessibleLevel(image);
  if (widget->objectName() == QLatin1String("Panel1") && qobject_cast<TForm1*>(widget->parentWidget())) {
    return new AccessiblePanel(widget);
  }
  // From here on the widget is known to have a parent, which the lines below use without a check.
  if (!InEditorPanel(widget)) return nullptr;
  if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->objectName() == QLatin1String("Edit1")) {
    return new AccessibleNameBox(edit);
  }
  if (auto* group = qobject_cast<QGroupBox*>(widget); group && group->objectName() == QLatin1String("RB1")) {
    return new AccessibleKindGroup(group);
  }
  // A radio button in the panel that belongs to no object kind keeps Qt's own interface.
  if (auto* button = qobject_cast<QRadioButton*>(widget);
      button && KindButtons(widget->parentWidget()).contains(button)) {
    return new AccessibleKindButton(button, widget->parentWidget()->findChild<QGroupBox*>(QStringLiteral("RB1")));
  }
  return nullptr;
}

}  // namespace

void InstallEditorAccessibility() {
  // A static local is initialised once, so further calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(EditorControlFactory);
    return true;
  }();
  (void)installed;
}

// Reads the global Level at the time of the call, so the words match the cell's present content.
QString AccessibleCellName(Cell cell) { return QString::fromStdString(CellWords(Level, cell)); }

}  // namespace leveleditor
