#pragma once
// Watches one folder for files added, written, renamed or removed by any program,
// through inotify, and reports the names that changed in batches: a program that
// writes a file in many pieces, or a checkout that touches hundreds, gives one
// report a moment later.

#include <QByteArrayList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <string>

class QSocketNotifier;

namespace leveleditor {

class FolderWatch : public QObject {
  Q_OBJECT

 public:
  // Watches `folder`; Watching() tells whether that worked.
  explicit FolderWatch(const std::string& folder, QObject* parent = nullptr);
  ~FolderWatch() override;

  bool Watching() const { return watch_ >= 0; }
  // How long changes are gathered before they are reported.
  static constexpr int BatchMilliseconds = 50;

 signals:
  // Names in the folder that were made, written, renamed from or to, or removed.
  void NamesChanged(const QByteArrayList& names);
  // Changes were lost (the kernel's queue overflowed), or the folder itself went
  // or moved: all of it must be looked at again.
  void FolderChanged();

 private:
  void ReadEvents();
  void Report();

  int inotify_ = -1;
  int watch_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QSet<QByteArray> changed_;
  bool folderChanged_ = false;
  QTimer batch_;
};

}  // namespace leveleditor
