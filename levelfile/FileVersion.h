#pragma once
// What a level file holds at a moment, as far as a save must know: so that no
// save replaces a file that another program made or changed since the editor
// read or wrote it, or picked its name as free.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "LevelGrid.h"

namespace leveleditor {

struct FileVersion {
  enum class Kind { Absent, Level, Other };
  Kind kind = Kind::Absent;
  // For Level: the level the file holds.
  LevelGrid grid;
  // For Level and Other: which file it is and when it last changed, to tell one
  // version of it from the next.
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t changedAt = 0;  // the inode's change time in nanoseconds

  // The same file in the same version.
  bool SameAs(const FileVersion& other) const {
    return kind == other.kind && device == other.device && inode == other.inode && size == other.size &&
           changedAt == other.changedAt;
  }
};

// The file at `path` now (following a link, as a save does): missing, a level, or
// anything else (another file, a FIFO, a file that cannot be read).
FileVersion ReadFileVersion(const std::string& path);

// How a save would surprise: replacing a file that was made since its name was
// picked as free, or one that changed since the editor read or wrote `base`.
enum class SaveSurprise { None, Made, Changed };

// What a save over `now` would replace, for a level whose file held `base` when
// the editor last read or wrote it (nothing: the file did not exist). A file that
// went away since is no surprise: the save only makes it again.
SaveSurprise SurpriseOfSave(const std::optional<LevelGrid>& base, const FileVersion& now);

}  // namespace leveleditor
