#pragma once
// Keeps the editor's unsaved levels in the folders of kept levels, so that a quit,
// a crash, a kill or a signal loses at most the last second of painting. Each
// level the editor works on is a document of its own (the start, an opened file, a
// new level of the set, a reopened kept level), with the file it belongs to and
// that file's level as the editor last read or wrote it. While a document's level
// differs from that, it is kept in a slot of its own, at most once a second, also
// in the middle of a stroke; once it is the same again, or saved, its kept file
// goes. The writing runs on a thread of its own (KeepWorker): the window only
// hands over the level.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KeepWorker.h"
#include "KeptLevel.h"
#include "LevelDocument.h"
#include "LevelGrid.h"

namespace leveleditor {

// The folders of kept levels of this process's environment (KeptLevelFolders).
std::vector<std::string> KeptLevelFoldersOfEnvironment();

// The line a start writes to standard error where kept levels wait, given their
// count in each folder that holds some: how many, where, and the key that reopens
// them; empty where none wait.
std::string KeptLevelsNotice(const std::vector<std::pair<std::string, std::size_t>>& counts);

// A level the editor worked on before and set aside with unsaved changes.
struct SetAsideLevel {
  int document = 0;
  std::string name;
  LevelGrid grid;
};

class LevelKeeper : public QObject {
 public:
  // Keeps the level of `document` (its grid, its name, the file it belongs to and
  // whether it differs from that); `fileOfName` gives the absolute file a name
  // saves to (empty for a name that names none).
  LevelKeeper(std::vector<std::string> folders, LevelDocument& document,
              std::function<std::string(const std::string&)> fileOfName, QObject* parent = nullptr);
  ~LevelKeeper() override;

  // The least time between two keeps: DefaultKeepInterval, which tests shorten.
  static constexpr std::chrono::milliseconds DefaultKeepInterval{1000};
  static void SetKeepInterval(std::chrono::milliseconds interval);

  // The document of the level being edited.
  int Current() const { return current_; }
  // The level being edited belongs to another file now (a start under a free
  // name): it is kept, or its kept file goes, as it differs from that file.
  void SetOrigin(LevelOrigin origin);
  // Before the program-wide level is replaced by a new document's: keeps the
  // current one now where it is unsaved, and makes the new one current (its
  // origin the document's). Returns its number.
  int Begin(LevelOrigin origin);
  // The same for a document the editor had before (an undo or redo of a step that
  // replaced the level, or a return to a level set aside).
  void SwitchTo(int document);
  // The newest document other than the current one that belongs to `file` and was
  // set aside with unsaved changes.
  std::optional<SetAsideLevel> UnsavedFor(const std::string& file) const;

  // The level or its name changed: it is kept within a keep interval of the last
  // keep. Cheap enough for every painted cell.
  void Changed();
  // Keeps the level now and waits up to two seconds for that (a session that
  // ends), reporting nothing.
  void KeepNow();
  // Keeps the level now and waits up to two seconds for every keep to end: the
  // program is about to end. Returns what is wrong where an unsaved level could
  // not be kept (the folder and the fault, in German), else nothing.
  std::optional<QString> Finish();
  // The level was saved to `file`: the current document belongs to it now, and
  // every document of this editor whose level is exactly that is safe.
  void Saved(const std::string& file);

  // Takes the newest kept level that no running editor holds and this one did not
  // hold before, off the window's thread; `opened` is called on it afterwards with
  // the document number it gets and the level, or nothing where none waits.
  void TakeNewest(std::function<void(int document, std::optional<KeptLevel> kept)> opened);
  // A document taken by TakeNewest becomes current: its slot already holds `kept`.
  void Adopt(int document, const KeptLevel& kept, LevelOrigin origin);

  // Says on standard error, once the worker has looked, how many kept levels wait.
  void ReportWaiting();
  // Where screen readers are told, on the window's thread, how many kept levels
  // wait (after ReportWaiting, where any do) and, once, that an unsaved level
  // could not be kept anywhere; each as a German sentence.
  void SetTeller(std::function<void(const QString&)> tell) { tell_ = std::move(tell); }

 private:
  struct Document {
    // The level's file, recorded when the level is set aside: the current
    // level's is the document's.
    LevelOrigin origin;
    // The level as it was set aside, for a return to it.
    std::string name;
    LevelGrid grid;
    // What its slot holds; nothing where it holds no kept level.
    std::optional<KeptLevel> kept;
    // The order of setting aside, newest highest.
    std::uint64_t setAside = 0;
  };

  // The current level as a kept level.
  KeptLevel Describe() const;
  // Keeps the current level or forgets it, as it is unsaved or not.
  void Write();
  // Records the current level in its document and keeps it now.
  void SetAsideCurrent();
  // Says once on standard error where a level could not be kept (worker's thread),
  // and tells screen readers once where it was kept nowhere.
  void Report(const KeepOutcome& outcome);
  // Hands `text` to the teller on the window's thread (from any thread).
  void Tell(const QString& text);

  // The mailbox through which the worker's thread reaches the keeper while it lives.
  struct Mailbox {
    std::mutex mutex;
    LevelKeeper* keeper = nullptr;
  };

  // The folder levels are kept in first, which a report names.
  std::string stateFolder_;
  LevelDocument& document_;
  std::function<std::string(const std::string&)> fileOfName_;
  std::map<int, Document> documents_;
  int current_ = 0;
  int nextDocument_ = 1;
  std::uint64_t setAsideCount_ = 0;
  QTimer timer_;
  QElapsedTimer sinceWrite_;
  std::mutex reportedMutex_;
  std::function<void(const QString&)> tell_;
  bool toldKeptNowhere_ = false;
  std::set<std::string> reported_;
  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<KeepWorker> worker_;
};

}  // namespace leveleditor
