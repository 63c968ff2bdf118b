#pragma once
// Validating the bytes of a level file: the length, then every record's code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "GridGeometry.h"
#include "LevelFileFormat.h"
#include "LevelGrid.h"

namespace leveleditor::lvl {

// How many bytes to read of a level file: one more than a level has, so that an
// overlong file is told apart from a complete one.
inline constexpr std::size_t LevelReadLimit = LevelFileSize + 1;

struct UnknownCode {
  std::size_t record = 0;  // counted from 0, in file order
  CellCode code = 0;
};

struct LevelReport {
  // The number of bytes seen; reading stops one byte past a level's size.
  std::size_t size = 0;
  // The input's whole length where it is known: always when the size is at most a
  // level's, and for a longer regular file; not for a longer pipe or device.
  std::optional<std::uint64_t> length;
  // The records whose code no kind has, in file order. Filled only when the
  // size is right.
  std::vector<UnknownCode> unknownCodes;
  // The decoded level, when the size is right (unknown codes stand as they are).
  std::optional<LevelGrid> grid;

  bool SizeOk() const { return size == LevelFileSize; }
  bool TooLong() const { return size > LevelFileSize; }
  bool Valid() const { return SizeOk() && unknownCodes.empty(); }
};

// Inspects the first bytes of a level file, as read with LevelReadLimit.
// `fileSize` is the length of the whole input when it is a regular file.
LevelReport InspectLevel(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> fileSize = std::nullopt);

// The fault of a wrong size, "10879 bytes, a level has 10880", or for a longer
// input of unknown length "more than 10880 bytes, a level has 10880".
std::string SizeFault(const LevelReport& report);
// "record 141 (column 5, row 2): unknown code 7"
std::string CodeFault(const UnknownCode& unknown);

// One line per fault, without the file's name and line end: the size's, else one
// for each unknown code.
std::vector<std::string> DescribeFaults(const LevelReport& report);

}  // namespace leveleditor::lvl
