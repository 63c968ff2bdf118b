#pragma once
// The folders of kept levels: each level an editor keeps has a slot of its own, a
// kept file NAME.kept with a lock file NAME.lock that the editor holds locked
// while it runs, so that no other editor offers or removes a level that is still
// being edited. The first folder is the state folder ($XDG_STATE_HOME/leveleditor);
// where it cannot take a level, the next one that can does. Only folders and files
// of the user's own that nobody else may write are used. No count, age or size
// removes a kept level: a slot's file goes only when its editor says that its
// level is safe elsewhere, or when it is the same as a newer kept level.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FileDescriptor.h"
#include "KeptLevel.h"
#include "PrivateFolder.h"

namespace leveleditor {

// The state folder of kept levels: $XDG_STATE_HOME/leveleditor where that is an
// absolute path, else $HOME/.local/state/leveleditor; empty where neither is set.
std::string KeptLevelDirectory(const char* xdgStateHome, const char* home);

// Every folder a level may be kept in, in the order they are tried: the state
// folder, then private folders of the user's own, most often on other file
// systems: $TMPDIR/leveleditor-UID (where TMPDIR is not set, /var/tmp/leveleditor-UID,
// which a restart keeps), $XDG_RUNTIME_DIR/leveleditor (while the user is logged
// in), and where TMPDIR is not set, /tmp/leveleditor-UID.
std::vector<std::string> KeptLevelFolders(const char* xdgStateHome, const char* home, const char* temporaryDirectory,
                                          const char* runtimeDirectory);

// Where a level was kept, or why it could not be.
struct KeepOutcome {
  // The folder that holds the level now; empty where none took it.
  std::string folder;
  // The folders that could not take it, each with its fault, in the order tried.
  std::vector<std::pair<std::string, FolderFault>> refused;

  bool Kept() const { return !folder.empty(); }
};

class KeptLevelStore {
 public:
  explicit KeptLevelStore(std::vector<std::string> folders);
  explicit KeptLevelStore(std::string folder) : KeptLevelStore(std::vector<std::string>{std::move(folder)}) {}
  // Lets go of every slot, leaving their levels kept for a later start.
  ~KeptLevelStore();
  KeptLevelStore(const KeptLevelStore&) = delete;
  KeptLevelStore& operator=(const KeptLevelStore&) = delete;

  const std::vector<std::string>& Folders() const { return folders_; }

  // Writes `kept` into the slot of `key` (one of the caller's levels), made in the
  // first folder that takes it on the first keep; where the slot's folder fails,
  // the level moves to the first other folder that takes it.
  KeepOutcome Keep(int key, const KeptLevel& kept);
  // Removes the kept file of `key`'s slot, if it has one: its level is safe
  // elsewhere. The slot stays held, for a later keep.
  void Forget(int key);
  // Lets go of `key`'s slot, leaving its level kept.
  void Release(int key);
  // Whether `key`'s slot holds a kept level.
  bool HasKept(int key) const;

  // The newest kept level that no running editor holds and this store has not
  // held before, taken as the slot of `key`: held from now on, so that no other
  // editor offers it. Damaged files, files that are no kept level and files of
  // other users are passed over, never opened; an older kept level that is the
  // same as a newer one is removed. Nothing when there is none.
  std::optional<KeptLevel> TakeNewest(int key);

  // How many kept levels another editor could take now.
  std::size_t CountAvailable() const;
  // The same by folder, in the order of Folders(), leaving out folders with none.
  std::vector<std::pair<std::string, std::size_t>> CountAvailableByFolder() const;

 private:
  struct Slot {
    std::size_t folder = 0;  // index into folders_
    std::string name;
    FileDescriptor lock;
    bool kept = false;
  };
  struct Found {
    std::size_t folder;
    std::string name;
    std::int64_t modified;
  };

  // Opens a folder of folders_, making it where it is the state folder.
  FolderFault OpenFolder(std::size_t folder, bool create, FileDescriptor& opened) const;
  // A new slot in a folder, locked.
  std::optional<Slot> NewSlot(std::size_t folder, FolderFault& fault);
  FolderFault Write(const Slot& slot, const KeptLevel& kept) const;
  void RemoveFiles(std::size_t folder, const std::string& name) const;
  // The kept files of every folder that may be used, newest first.
  std::vector<Found> Scan() const;
  // The level kept in a slot, or nothing where it is damaged, missing or not the user's.
  std::optional<KeptLevel> Read(std::size_t folder, const std::string& name) const;
  // The lock of a slot, taken when no editor holds it; invalid when one does.
  FileDescriptor TryHold(std::size_t folder, const std::string& name) const;

  std::vector<std::string> folders_;
  std::map<int, Slot> slots_;
  // Every slot this store has held, as folder and name.
  std::set<std::pair<std::size_t, std::string>> heldBefore_;
};

}  // namespace leveleditor
