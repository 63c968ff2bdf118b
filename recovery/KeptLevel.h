#pragma once
// An unsaved level kept for later: its level name, the file it saves to and the
// level as that file held it, and its cells, in a file of its own that no game
// reads (a level file has no room for any of that).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LevelGrid.h"

namespace leveleditor {

struct KeptLevel {
  // The level name as bytes, exactly as the name box showed it (it may be no valid
  // UTF-8).
  std::string name;
  // The absolute name of the level's file, so that it saves there wherever it is
  // reopened; empty for a level kept by an older editor, which kept no such name.
  std::string file;
  // The level as `file` held it when the editor last opened or saved it; nothing
  // where the file did not exist then (a name picked as free, a new level), or is
  // not known. A save replaces the file only while it still holds this.
  std::optional<LevelGrid> base;
  LevelGrid grid;

  friend bool operator==(const KeptLevel&, const KeptLevel&) = default;
};

// The longest name or file name a kept file holds: a path the system takes is shorter.
inline constexpr std::size_t KeptNameLimit = 4096;

// The file: the line "leveleditor kept level 2"; the name and the file's name, each
// as a line with its length in decimal followed by its bytes; a line "+" followed
// by the 10,880 bytes of the base's level file, or a line "-" where there is none;
// then the 10,880 bytes of the level file.
std::vector<std::uint8_t> EncodeKeptLevel(const KeptLevel& kept);

// The kept level in a file's bytes, or nothing for any file not written by
// EncodeKeptLevel or by the older editor's format ("leveleditor kept level 1",
// the name, the level): another header, a length that does not match, a name with
// a NUL or beyond KeptNameLimit, a file name that is not absolute, a cell whose
// code no kind has.
std::optional<KeptLevel> DecodeKeptLevel(std::span<const std::uint8_t> bytes);

// The most bytes a kept file has, to read one with a bound.
std::size_t KeptFileLimit();

}  // namespace leveleditor
