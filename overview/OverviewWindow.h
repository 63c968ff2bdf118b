#pragma once
// The overview of a set ("Übersicht"): a window of its own, beside the editor,
// listing every level file of the edited level's folder as its picture with its
// name, live as programs change the folder. Return or a double-click opens the
// current level in the editor, Ctrl+D duplicates it, Delete moves it to the
// trash, Escape closes the window.

#include <QWidget>
#include <functional>
#include <string>

#include "LevelGrid.h"

class QLabel;
class QListView;

namespace leveleditor {

class FolderWatch;
class LevelSetModel;

class OverviewWindow : public QWidget {
  Q_OBJECT

 public:
  // How a command's failure is reported: `action` runs, and a file error it
  // throws in reading or writing `file` (read after the action, which may set it)
  // is shown by the editor's error report.
  enum class Access { Read, Write };
  using Runner = std::function<void(const std::function<void()>& action, const std::string& file, Access access)>;

  explicit OverviewWindow(Runner run, QWidget* parent = nullptr);
  ~OverviewWindow() override;

  // Lists `folder` (an absolute name) anew where it is another than shown, and
  // makes `name`, where it is there, the current level.
  void ShowFolder(const std::string& folder, const std::string& name);
  // The level being edited, as the editor has it: its file's name in the shown
  // folder; nothing where no file of the folder is edited.
  void SetEdited(const std::string& folder, const std::string& name, const LevelGrid& grid, bool unsaved);
  void ClearEdited();
  // Makes `name` the current level where it is in the list.
  void SelectLevel(const std::string& name);

  // The commands on the current level.
  void OpenCurrent();
  void DuplicateCurrent();
  void TrashCurrent();

  LevelSetModel& Model() { return *model_; }
  QListView& List() { return *list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // Return or a double-click on a level: `file` is its absolute name.
  void OpenRequested(const std::string& file);
  // Delete moved the file to the trash.
  void Trashed(const std::string& file);
  // What a command did, for screen readers ("Level004 kopiert als Level012").
  void Told(const QString& text);

 private:
  // The current level's file name, and its absolute name; empty where there is none.
  std::string CurrentName() const;
  // The line above the list: why the folder cannot be read or followed, or that
  // it holds no level file; hidden where there is nothing to say.
  void ShowFolderState();
  // Tells screen readers of the current item, as the list does when it changes.
  void TellCurrentItem();
  // Runs `change` to the list, after which the current level is the one before
  // or, where it went, the one now at its row.
  void KeepingCurrent(const std::function<void()>& change);

  Runner run_;
  LevelSetModel* model_;
  QListView* list_;
  QLabel* folderError_;
  FolderWatch* watch_ = nullptr;
};

}  // namespace leveleditor
