#pragma once
// The level files of one folder as a list for the overview, in the order of
// Ctrl+Page Down: each with its name, its picture and what it holds once read
// (PreviewLoader), or why it is no level. The level being edited shows as it is
// in the editor. Pictures are read only when a view asks for one: for what is on
// screen, and a few beside it.

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "LevelGrid.h"
#include "LevelPreview.h"
#include "LevelSet.h"

namespace leveleditor {

class PreviewLoader;

class LevelSetModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    // The picture (CellsPicture), or a null QImage while it is unread or no level.
    CellsRole = Qt::UserRole + 1,
    // Whether the file was read and is no level.
    NotLevelRole,
    // Whether this is the level being edited, and whether it is unsaved.
    EditedRole,
    UnsavedRole,
  };

  explicit LevelSetModel(QObject* parent = nullptr);

  // Shows the level files of `folder`. Where the folder cannot be read the list
  // is empty and FolderError() says why.
  void SetFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  const QString& FolderError() const { return folderError_; }

  // The level being edited: its file's name in the folder, and its level as the
  // editor has it (nothing: no level of this folder is edited).
  void SetEdited(const std::string& name, const LevelGrid& grid, bool unsaved);
  void ClearEdited();

  // Looks again at these names of the folder: each that is new, gone or changed
  // since is added, removed or read anew; the others stay as they are.
  void Refresh(const QByteArrayList& names);
  // Lists the whole folder again, keeping what was read of files unchanged.
  void Rescan();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The file name of a row ("Level001.lvl"), and the row of a name or -1.
  const std::string& NameAt(int row) const { return items_.at(static_cast<std::size_t>(row)).entry.name; }
  int RowOf(const std::string& name) const;
  // The edited level as the editor has it, where the row is its file's.
  std::optional<LevelGrid> EditedLevelAt(int row) const;
  // Whether the row was read (a level or not).
  bool IsRead(int row) const;

  // How many rows beyond one that is painted are read too.
  static constexpr int ReadAhead = 8;

 signals:
  // The folder could or could no longer be read.
  void FolderErrorChanged();

 private:
  struct Item {
    LevelFileEntry entry;
    bool requested = false;
    std::optional<LevelPreview> preview;
  };
  void Loaded(const QByteArray& folder, const QByteArray& name, const LevelPreview& preview);
  // Adds, removes or marks unread the row of `name`, whose stamp is now `stamp`
  // (nothing: it is no level file of the folder now); one unchanged stays.
  void Update(const std::string& name, const std::optional<FileStamp>& stamp);
  // Asks for the previews of `row` and a few rows after and before it.
  void RequestAround(int row) const;
  void Request(std::size_t row) const;
  // The row where `name` is or would be inserted, in version order.
  std::size_t LowerBound(const std::string& name) const;
  void SetFolderError(const QString& error);
  bool IsEdited(std::size_t row) const { return edited_ && items_[row].entry.name == edited_->name; }
  QString Description(std::size_t row) const;

  std::string folder_;
  QString folderError_;
  // mutable: a view's data() call asks for the pictures it paints.
  mutable std::vector<Item> items_;
  struct Edited {
    std::string name;
    QImage cells;
    KindCounts counts;
    bool unsaved;
  };
  std::optional<Edited> edited_;
  PreviewLoader* loader_;
};

}  // namespace leveleditor
