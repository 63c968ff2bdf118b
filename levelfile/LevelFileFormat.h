#pragma once
// The level file: 2720 little-endian signed 32-bit records, row by row, nothing else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "GridGeometry.h"
#include "LevelGrid.h"

namespace leveleditor {

inline constexpr std::size_t LevelRecordSize = 4;
inline constexpr std::size_t LevelFileSize = CellCount * LevelRecordSize;  // 10,880 bytes
inline constexpr const char* LevelFileExtension = ".lvl";

using LevelFileBytes = std::array<std::uint8_t, LevelFileSize>;

// Record i holds cell (i mod 68, i div 68): the cells row by row.
constexpr std::size_t RecordIndex(Cell cell) { return static_cast<std::size_t>(CellIndex(cell)); }
constexpr Cell CellOfRecord(std::size_t index) { return CellAtIndex(static_cast<int>(index)); }

LevelFileBytes EncodeLevel(const LevelGrid& grid);

// Reads the records back into a grid, codes as they stand (also codes no kind has).
LevelGrid DecodeLevel(std::span<const std::uint8_t, LevelFileSize> bytes);

}  // namespace leveleditor
