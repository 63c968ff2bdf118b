#include "LevelFileFormat.h"

namespace leveleditor {

LevelFileBytes EncodeLevel(const LevelGrid& grid) {
  LevelFileBytes bytes;  // every byte is written below
  std::uint8_t* out = bytes.data();
  for (int row = 0; row < GridRows; ++row) {
    for (int column = 0; column < GridColumns; ++column) {
      const auto value = static_cast<std::uint32_t>(grid.Get({column, row}));
      *out++ = static_cast<std::uint8_t>(value);
      *out++ = static_cast<std::uint8_t>(value >> 8);
      *out++ = static_cast<std::uint8_t>(value >> 16);
      *out++ = static_cast<std::uint8_t>(value >> 24);
    }
  }
  return bytes;
}

LevelGrid DecodeLevel(std::span<const std::uint8_t, LevelFileSize> bytes) {
  LevelGrid grid;
  for (std::size_t i = 0; i < CellCount; ++i) {
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < LevelRecordSize; ++b) {
      value |= std::uint32_t{bytes[i * LevelRecordSize + b]} << (8 * b);
    }
    grid.Set(CellOfRecord(i), static_cast<CellCode>(value));
  }
  return grid;
}

}  // namespace leveleditor
