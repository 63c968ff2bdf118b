#pragma once
// An unsaved level kept for later: its level name and its cells, in a file of its
// own that no game reads (a level file has no room for the name).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LevelGrid.h"

namespace leveleditor {

struct KeptLevel {
  // The level name as bytes, exactly as it saves (it may be no valid UTF-8).
  std::string name;
  LevelGrid grid;

  friend bool operator==(const KeptLevel&, const KeptLevel&) = default;
};

// The longest name a kept file holds: a path the system takes is shorter.
inline constexpr std::size_t KeptNameLimit = 4096;

// The file: the line "leveleditor kept level 1", a line with the name's length in
// decimal, the name's bytes, then the 10,880 bytes of the level file.
std::vector<std::uint8_t> EncodeKeptLevel(const KeptLevel& kept);

// The kept level in a file's bytes, or nothing for any file not written by
// EncodeKeptLevel: another header, a length that does not match, a name with a NUL
// or beyond KeptNameLimit, a cell whose code no kind has.
std::optional<KeptLevel> DecodeKeptLevel(std::span<const std::uint8_t> bytes);

// The most bytes a kept file has, to read one with a bound.
std::size_t KeptFileLimit();

}  // namespace leveleditor
