#include "OverviewWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "FolderWatch.h"
#include "LevelFileName.h"
#include "LevelReader.h"
#include "LevelSetModel.h"
#include "OverviewDelegate.h"
#include "TrashFile.h"

namespace leveleditor {
namespace {

QString Shown(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }
// A level file's name as the list shows it: "Level004" of "Level004.lvl".
QString ShownLevel(const std::string& file) { return Shown(LevelNameForFile(file)); }

}  // namespace

OverviewWindow::OverviewWindow(Runner run, QWidget* parent)
    : QWidget(parent, Qt::Window),
      run_(std::move(run)),
      model_(new LevelSetModel(this)),
      list_(new QListView(this)),
      folderError_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Übersicht"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  folderError_->setWordWrap(true);
  folderError_->setMargin(8);
  folderError_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  folderError_->hide();
  layout->addWidget(folderError_);
  layout->addWidget(list_);

  list_->setViewMode(QListView::IconMode);
  list_->setMovement(QListView::Static);
  list_->setResizeMode(QListView::Adjust);
  list_->setWrapping(true);
  list_->setFlow(QListView::LeftToRight);
  // All items are as large as the first: the layout of thousands needs no size of each.
  list_->setUniformItemSizes(true);
  list_->setSpacing(4);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setItemDelegate(new OverviewDelegate(list_));
  list_->setModel(model_);
  connect(list_, &QListView::activated, this, [this] { OpenCurrent(); });
  list_->installEventFilter(this);
  connect(model_, &LevelSetModel::FolderErrorChanged, this, &OverviewWindow::ShowFolderState);
  // A list that becomes empty, or no longer is, says so.
  connect(model_, &LevelSetModel::rowsInserted, this, &OverviewWindow::ShowFolderState);
  connect(model_, &LevelSetModel::rowsRemoved, this, &OverviewWindow::ShowFolderState);
  connect(model_, &LevelSetModel::modelReset, this, &OverviewWindow::ShowFolderState);

  const auto bind = [this](const QKeySequence& key, auto command) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, command);
  };
  bind(QKeySequence(Qt::Key_Escape), [this] { close(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_D), &OverviewWindow::DuplicateCurrent);
  bind(QKeySequence(Qt::Key_Delete), &OverviewWindow::TrashCurrent);

  // Four pictures across, and room for three rows of them, where the screen
  // has room for that (a scaled one may not).
  const QSize item = list_->itemDelegate()->sizeHint(QStyleOptionViewItem(), {});
  const QSize wanted(4 * (item.width() + 2 * list_->spacing()) + 40, 3 * (item.height() + 2 * list_->spacing()) + 8);
  const QRect room = screen()->availableGeometry();
  // Room for the window manager's frame too.
  resize(wanted.boundedTo(room.size() - QSize(40, 80)));
}

OverviewWindow::~OverviewWindow() = default;

bool OverviewWindow::eventFilter(QObject* watched, QEvent* event) {
  // The list tells screen readers of its current item when that changes, not
  // when the list gets the focus, which a screen reader then reads as the list
  // alone: the item is told once the window is active, after the list.
  if (watched == list_ && event->type() == QEvent::FocusIn) {
    QTimer::singleShot(0, this, [this] { TellCurrentItem(); });
  }
  return QWidget::eventFilter(watched, event);
}

void OverviewWindow::TellCurrentItem() {
  if (!list_->hasFocus() || !isActiveWindow() || !list_->currentIndex().isValid()) return;
  QAccessibleEvent focus(list_, QAccessible::Focus);
  focus.setChild(list_->currentIndex().row());
  QAccessible::updateAccessibility(&focus);
}

void OverviewWindow::ShowFolder(const std::string& folder, const std::string& name) {
  if (folder != model_->Folder() || watch_ == nullptr) {
    delete watch_;
    // Watched before it is listed, so that no change falls between the two.
    watch_ = new FolderWatch(folder, this);
    connect(watch_, &FolderWatch::NamesChanged, this,
            [this](const QByteArrayList& names) { KeepingCurrent([&] { model_->Refresh(names); }); });
    connect(watch_, &FolderWatch::FolderChanged, this, [this] { KeepingCurrent([this] { model_->Rescan(); }); });
    model_->SetFolder(folder);
    list_->setAccessibleName(QStringLiteral("Levels in %1").arg(Shown(folder)));
    ShowFolderState();
  }
  SelectLevel(name);
  if (!list_->currentIndex().isValid() && model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0));
}

void OverviewWindow::SetEdited(const std::string& folder, const std::string& name, const LevelGrid& grid,
                               bool unsaved) {
  if (folder == model_->Folder()) {
    model_->SetEdited(name, grid, unsaved);
  } else {
    model_->ClearEdited();
  }
}

void OverviewWindow::ClearEdited() { model_->ClearEdited(); }

void OverviewWindow::SelectLevel(const std::string& name) {
  const int row = model_->RowOf(name);
  if (row >= 0) list_->setCurrentIndex(model_->index(row));
}

void OverviewWindow::KeepingCurrent(const std::function<void()>& change) {
  const std::string name = CurrentName();
  const int row = list_->currentIndex().row();
  change();
  if (name.empty()) return;
  if (model_->RowOf(name) >= 0) {
    SelectLevel(name);
  } else if (model_->rowCount() > 0) {
    list_->setCurrentIndex(model_->index(std::clamp(row, 0, model_->rowCount() - 1)));
  }
}

std::string OverviewWindow::CurrentName() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? model_->NameAt(current.row()) : std::string();
}

void OverviewWindow::ShowFolderState() {
  const QString& error = model_->FolderError();
  if (!error.isEmpty()) {
    folderError_->setText(
        QStringLiteral("Der Ordner „%1“ kann nicht gelesen werden: %2").arg(Shown(model_->Folder()), error));
  } else if (watch_ != nullptr && !watch_->Watching()) {
    // The system gave no watch (its limit of watches was reached): the list is
    // right as of now, but does not follow the folder.
    folderError_->setText(
        QStringLiteral("Änderungen anderer Programme im Ordner werden hier nicht gezeigt: "
                       "das System überwacht keine weiteren Ordner"));
  } else if (model_->rowCount() == 0) {
    folderError_->setText(QStringLiteral("Keine Level-Dateien in „%1“").arg(Shown(model_->Folder())));
  } else {
    folderError_->hide();
    return;
  }
  folderError_->show();
}

void OverviewWindow::OpenCurrent() {
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid()) return;
  // A file known to be no level is never opened; its reason is its description.
  if (current.data(LevelSetModel::NotLevelRole).toBool()) {
    QApplication::beep();
    emit Told(QStringLiteral("Nicht geöffnet: ") + current.data(Qt::ToolTipRole).toString());
    return;
  }
  emit OpenRequested(model_->Folder() + '/' + model_->NameAt(current.row()));
}

void OverviewWindow::DuplicateCurrent() {
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid()) return;
  const std::string name = model_->NameAt(current.row());
  const std::string file = model_->Folder() + '/' + name;
  // The edited level as the editor has it, the others as their files hold them now.
  std::optional<LevelGrid> grid = model_->EditedLevelAt(current.row());
  if (!grid) run_([&] { grid = ReadLevelFile(file); }, file, Access::Read);
  if (!grid) return;
  std::string copy;
  std::string tried;
  // `tried` names the file being written once the action fails.
  run_([&] { copy = DuplicateLevel(model_->Folder(), name, *grid, tried); }, tried, Access::Write);
  if (copy.empty()) return;
  model_->Refresh({QByteArray::fromStdString(copy)});
  SelectLevel(copy);
  emit Told(QStringLiteral("%1 kopiert als %2").arg(ShownLevel(name), ShownLevel(copy)));
}

void OverviewWindow::TrashCurrent() {
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid()) return;
  const int row = current.row();
  const std::string name = model_->NameAt(row);
  const std::string file = model_->Folder() + '/' + name;
  bool moved = false;
  run_(
      [&] {
        MoveToTrash(file);
        moved = true;
      },
      file, Access::Write);
  if (!moved) return;
  KeepingCurrent([&] { model_->Refresh({QByteArray::fromStdString(name)}); });
  emit Trashed(file);
  emit Told(QStringLiteral("%1 in den Papierkorb verschoben").arg(ShownLevel(name)));
}

}  // namespace leveleditor
