#pragma once
// Keeps the editor's unsaved level in the folder of kept levels, so that a quit, a
// crash or a kill loses at most the last second of painting: whenever the level
// differs from the one last saved or opened, it is written there from the event
// loop, at most once a second and never while a cell is being painted; once it is
// saved, or undone back to that level, its kept file goes.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "KeptLevelStore.h"
#include "LevelGrid.h"

namespace leveleditor {

// The folder of kept levels of this process's environment (KeptLevelDirectory).
std::string KeptLevelDirectoryOfEnvironment();

// The line a start writes to standard error where kept levels wait in `directory`:
// how many, where, and the key that reopens them; empty where none wait.
std::string KeptLevelsNotice(const std::string& directory);

class LevelKeeper : public QObject {
 public:
  // `levelName` gives the name the level saves under, as bytes.
  LevelKeeper(std::string directory, std::function<std::string()> levelName, QObject* parent = nullptr);

  // The program-wide level is now the one last saved or opened: nothing to keep.
  void SetReference();
  // The level or its name changed: it is kept within a second of the last keep.
  void Changed();
  // Keeps the level now, at the end of the program. A level kept under the name of
  // a level this editor took back then stands for it, and the taken one goes.
  void KeepNow();
  // Before another level replaces this one: keeps it now and lets go of it, so that
  // it stays kept as a level of its own, for a later start or another editor.
  void SetAside();
  // The level was saved under `name`: nothing is kept of it any more.
  void Saved(const std::string& name);
  // The newest kept level that no running editor holds and this one did not hold
  // before (KeptLevelStore::TakeNewest).
  std::optional<KeptLevel> TakeNewest();

 private:
  // Keeps the level or forgets it, as it differs from the reference or not; true
  // when that succeeded.
  bool Write();
  // Says once on standard error why the level could not be kept.
  void Report(const std::exception& error);

  KeptLevelStore store_;
  std::function<std::string()> levelName_;
  LevelGrid reference_;
  QTimer timer_;
  QElapsedTimer sinceWrite_;
  bool reported_ = false;
};

}  // namespace leveleditor
