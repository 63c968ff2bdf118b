#include "LevelSetModel.h"

#include <QFile>
#include <algorithm>

#include "IoError.h"
#include "LevelFileName.h"
#include "PreviewLoader.h"
#include "VersionOrder.h"

namespace leveleditor {

LevelSetModel::LevelSetModel(QObject* parent) : QAbstractListModel(parent), loader_(new PreviewLoader(this)) {
  connect(loader_, &PreviewLoader::Loaded, this, &LevelSetModel::Loaded);
}

void LevelSetModel::SetFolder(const std::string& folder) {
  beginResetModel();
  loader_->Clear();
  folder_ = folder;
  items_.clear();
  QString error;
  try {
    for (LevelFileEntry& entry : LevelFilesOf(folder)) items_.push_back(Item{std::move(entry), false, std::nullopt});
  } catch (const EInOutError& failure) {
    error = QString::fromStdString(IoErrorText(failure.ErrorCode()));
  }
  endResetModel();
  SetFolderError(error);
}

void LevelSetModel::SetFolderError(const QString& error) {
  if (error == folderError_) return;
  folderError_ = error;
  emit FolderErrorChanged();
}

void LevelSetModel::SetEdited(const std::string& name, const LevelGrid& grid, bool unsaved) {
  std::optional<std::string> before;
  if (edited_) before = edited_->name;
  edited_ = Edited{name, CellsPicture(grid), CountKinds(grid), unsaved};
  const auto changed = [this](const std::string& changedName) {
    if (const int row = RowOf(changedName); row >= 0) emit dataChanged(index(row), index(row));
  };
  if (before && *before != name) changed(*before);
  changed(name);
}

void LevelSetModel::ClearEdited() {
  if (!edited_) return;
  const std::string name = edited_->name;
  edited_.reset();
  if (const int row = RowOf(name); row >= 0) emit dataChanged(index(row), index(row));
}

std::size_t LevelSetModel::LowerBound(const std::string& name) const {
  const auto at = std::lower_bound(items_.begin(), items_.end(), name, [](const Item& item, const std::string& key) {
    return CompareVersionNames(item.entry.name, key) < 0;
  });
  return static_cast<std::size_t>(at - items_.begin());
}

int LevelSetModel::RowOf(const std::string& name) const {
  const std::size_t at = LowerBound(name);
  return at < items_.size() && items_[at].entry.name == name ? static_cast<int>(at) : -1;
}

void LevelSetModel::Refresh(const QByteArrayList& names) {
  for (const QByteArray& bytes : names) {
    const std::string name = bytes.toStdString();
    Update(name, LevelFileStampOf(folder_, name));
  }
}

void LevelSetModel::Rescan() {
  std::vector<LevelFileEntry> now;
  try {
    now = LevelFilesOf(folder_);
  } catch (const EInOutError& failure) {
    beginResetModel();
    items_.clear();
    endResetModel();
    SetFolderError(QString::fromStdString(IoErrorText(failure.ErrorCode())));
    return;
  }
  SetFolderError({});
  // The listing's stamps as they are; a name listed before and not now is gone.
  std::vector<std::string> gone;
  for (const Item& item : items_) {
    const bool listed = std::binary_search(now.begin(), now.end(), item.entry, [](const auto& a, const auto& b) {
      return CompareVersionNames(a.name, b.name) < 0;
    });
    if (!listed) gone.push_back(item.entry.name);
  }
  for (const std::string& name : gone) Update(name, std::nullopt);
  for (const LevelFileEntry& entry : now) Update(entry.name, entry.stamp);
}

void LevelSetModel::Update(const std::string& name, const std::optional<FileStamp>& stamp) {
  const int row = RowOf(name);
  if (row < 0 && stamp) {
    const auto at = static_cast<int>(LowerBound(name));
    beginInsertRows({}, at, at);
    items_.insert(items_.begin() + at, Item{{name, *stamp}, false, std::nullopt});
    endInsertRows();
  } else if (row >= 0 && !stamp) {
    beginRemoveRows({}, row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
  } else if (row >= 0 && items_[static_cast<std::size_t>(row)].entry.stamp != *stamp) {
    items_[static_cast<std::size_t>(row)] = Item{{name, *stamp}, false, std::nullopt};
    emit dataChanged(index(row), index(row));
  }
}

int LevelSetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

void LevelSetModel::Request(std::size_t row) const {
  Item& item = items_[row];
  if (item.requested || item.preview) return;
  item.requested = true;
  loader_->Request(folder_, item.entry.name);
}

void LevelSetModel::RequestAround(int row) const {
  const int last = static_cast<int>(items_.size()) - 1;
  // The row itself last, so that it is read first.
  for (int offset = ReadAhead; offset >= 0; --offset) {
    for (const int near : {row + offset, row - offset}) {
      if (near >= 0 && near <= last) Request(static_cast<std::size_t>(near));
    }
  }
}

void LevelSetModel::Loaded(const QByteArray& folder, const QByteArray& name, const LevelPreview& preview) {
  if (folder.toStdString() != folder_) return;
  const int row = RowOf(name.toStdString());
  if (row < 0) return;
  Item& item = items_[static_cast<std::size_t>(row)];
  if (preview.stamp != item.entry.stamp) {
    // Read in another version than listed: the folder's watch brings the change.
    item.requested = false;
    return;
  }
  item.preview = preview;
  emit dataChanged(index(row), index(row));
}

bool LevelSetModel::IsRead(int row) const { return items_.at(static_cast<std::size_t>(row)).preview.has_value(); }

std::optional<LevelGrid> LevelSetModel::EditedLevelAt(int row) const {
  if (!IsEdited(static_cast<std::size_t>(row))) return std::nullopt;
  return GridOfCellsPicture(edited_->cells);
}

QString LevelSetModel::Description(std::size_t row) const {
  if (IsEdited(row)) {
    return (edited_->unsaved ? QStringLiteral("in Bearbeitung, ungespeichert: ") : QStringLiteral("in Bearbeitung: ")) +
           DescribeCounts(edited_->counts);
  }
  const std::optional<LevelPreview>& preview = items_[row].preview;
  if (!preview) return QStringLiteral("wird gelesen");
  return preview->IsLevel() ? DescribeCounts(preview->counts) : preview->fault;
}

QVariant LevelSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const Item& item = items_[row];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return QFile::decodeName(QByteArray::fromStdString(LevelNameForFile(item.entry.name)));
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: Request(row); return Description(row);
    case CellsRole:
      RequestAround(index.row());
      if (IsEdited(row)) return edited_->cells;
      return item.preview && item.preview->IsLevel() ? item.preview->cells : QImage();
    case NotLevelRole: return !IsEdited(row) && item.preview && !item.preview->IsLevel();
    case EditedRole: return IsEdited(row);
    case UnsavedRole: return IsEdited(row) && edited_->unsaved;
    default: return {};
  }
}

}  // namespace leveleditor
