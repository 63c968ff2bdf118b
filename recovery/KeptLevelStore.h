#pragma once
// The folder of kept levels ($XDG_STATE_HOME/leveleditor): each running editor
// keeps its unsaved level there in a slot of its own, a kept file NAME.kept with a
// lock file NAME.lock that the editor holds locked while it runs, so that no other
// editor offers or removes a level that is still being edited. The newest ten kept
// files stay; older ones that no editor holds are removed.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FileDescriptor.h"
#include "KeptLevel.h"

namespace leveleditor {

// The folder of kept levels: $XDG_STATE_HOME/leveleditor where that is an absolute
// path, else $HOME/.local/state/leveleditor; empty where neither is set.
std::string KeptLevelDirectory(const char* xdgStateHome, const char* home);

class KeptLevelStore {
 public:
  // How many kept files the folder holds at most, besides those editors hold.
  static constexpr std::size_t Newest = 10;

  explicit KeptLevelStore(std::string directory);
  // Releases this editor's slot and whatever it took.
  ~KeptLevelStore();
  KeptLevelStore(const KeptLevelStore&) = delete;
  KeptLevelStore& operator=(const KeptLevelStore&) = delete;

  const std::string& Directory() const { return directory_; }

  // Writes `kept` into this editor's slot, in place of what it held, through the
  // level files' safe writer; makes the folder (mode 0700, as the XDG base
  // directories are) where it is missing. Then removes the oldest kept files
  // beyond the newest ten that no editor holds. Throws EInOutError.
  void Keep(const KeptLevel& kept);

  // Removes the level kept in this editor's slot, if there is one.
  void Forget();

  // Lets go of this editor's slot, leaving its level kept for another editor or a
  // later start; the next Keep takes a new slot.
  void Release();

  // Whether this editor's slot holds a kept level.
  bool HasKept() const { return kept_; }

  // The newest kept level that no running editor holds and this one has not held
  // before, taken: held by this editor from now on, so that no other editor offers
  // it. Files that are damaged or no kept level are passed over, never opened.
  // Nothing when there is none.
  std::optional<KeptLevel> TakeNewest();

  // Removes the kept files this editor took whose level name is `name`: the level
  // has since been saved or kept under that name.
  void ForgetTaken(const std::string& name);

  // How many kept levels another editor could take now.
  std::size_t CountAvailable() const;

 private:
  struct Taken {
    std::string slot;
    std::string name;
    FileDescriptor lock;
  };

  std::string PathOf(const std::string& slot, const char* ending) const;
  // Holds this editor's slot, making a new one where it has none.
  void HoldOwnSlot();
  struct Contents {
    // The slots of the kept files, newest first.
    std::vector<std::string> kept;
    // The slots that have a lock file and no kept file.
    std::vector<std::string> lockOnly;
  };
  Contents Scan() const;
  // The level kept in a slot, or nothing where its file is damaged or missing.
  std::optional<KeptLevel> Read(const std::string& slot) const;
  // The lock of a slot, taken when no editor holds it; invalid when one does.
  FileDescriptor TryHold(const std::string& slot) const;
  void RemoveSlot(const std::string& slot) const;
  void RemoveOldest() const;

  std::string directory_;
  std::string ownSlot_;
  FileDescriptor ownLock_;
  bool kept_ = false;
  std::vector<Taken> taken_;
  // Every slot this editor has held: its own, released and taken ones.
  std::set<std::string> heldBefore_;
};

}  // namespace leveleditor
