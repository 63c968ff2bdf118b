#include "LevelFileFormat.h"

#include <bit>
#include <cstring>

namespace leveleditor {

LevelFileBytes EncodeLevel(const LevelGrid& grid) {
  LevelFileBytes bytes;  // every byte is written below
  // Reads the grid in its own column order and puts each record in its place in
  // the row order of the file: several times faster than gathering row by row.
  const LevelGrid::ColumnArray& columns = grid.Columns();
  for (std::size_t column = 0; column < GridColumns; ++column) {
    for (std::size_t row = 0; row < GridRows; ++row) {
      std::uint8_t* record =
          bytes.data() + RecordIndex({static_cast<int>(column), static_cast<int>(row)}) * LevelRecordSize;
      const CellCode code = columns[column][row];
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(record, &code, LevelRecordSize);  // already in the file's byte order
      } else {
        const auto value = static_cast<std::uint32_t>(code);
        for (std::size_t b = 0; b < LevelRecordSize; ++b) record[b] = static_cast<std::uint8_t>(value >> (8 * b));
      }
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
