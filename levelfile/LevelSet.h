#pragma once
// A set of levels: numbered names (Level001, Level002, ...) and the level files of
// one folder in the order `ls -v` lists them.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LevelGrid.h"

namespace leveleditor {

// The next name of the set after `levelName` whose level is not `taken`: a name
// ending in digits with that number raised by one, as many digits as before or
// more ("Level001" gives "Level002", "Cave09" "Cave10", "Level999" "Level1000"),
// and again while the name is taken; a name without digits at its end first gets
// "2" appended. A name ending in ".lvl" is taken without that ending, as the level
// it saves to.
std::string NextFreeLevelName(std::string_view levelName, const std::function<bool(const std::string&)>& taken);

enum class SetDirection { Previous, Next };

// The level file next to `levelFile` in its folder: of the folder's files whose
// names end in ".lvl" (regular files or links to them, not hidden ones), the first
// after `levelFile`'s name in version order (CompareVersionNames), or the last
// before it; nothing at either end. `levelFile` itself need not exist. The result
// has `levelFile`'s folder part, so that a relative name stays relative. Throws
// EInOutError when the folder cannot be read.
std::optional<std::string> NeighbourLevelFile(std::string_view levelFile, SetDirection direction);

// What tells one version of a file from the next: which file it is, its length
// and when its contents or its inode last changed.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedAt = 0;  // nanoseconds
  std::int64_t changedAt = 0;   // nanoseconds
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A level file of a folder: its name there and its stamp as it was listed.
struct LevelFileEntry {
  std::string name;
  FileStamp stamp;
};

// The level files of `folder` (as NeighbourLevelFile counts them: names ending in
// ".lvl", not hidden, regular files or links to them) in version order, the order
// in which Ctrl+Page Down steps through them. Throws EInOutError when the folder
// cannot be read.
std::vector<LevelFileEntry> LevelFilesOf(const std::string& folder);

// The stamp of `name` in `folder` now, where it is a level file of the set;
// nothing where it is gone or is no longer one.
std::optional<FileStamp> LevelFileStampOf(const std::string& folder, const std::string& name);

// Writes `grid` to a new level file of `folder` under the next free name of the
// set after `name`'s (NextFreeLevelName, as Ctrl+N names a level: a name is taken
// where anything has it, a dangling link too), never replacing a file: a name
// that another program takes meanwhile is passed over (up to 100 in a row, then
// EEXIST is thrown). Returns the new file's name in the folder ("Level004.lvl").
// Throws EInOutError; `tried` then names the file whose writing failed
// ("folder/Level004.lvl").
std::string DuplicateLevel(const std::string& folder, const std::string& name, const LevelGrid& grid,
                           std::string& tried);

}  // namespace leveleditor
