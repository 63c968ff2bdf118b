/*
 * Builds levels as codes in row order and writes them out as bytes or as text. Blank and Random
 * fill codes_, which Bytes and Text only read. Bytes takes any code, so tests can make invalid
 * levels, while Text throws for a code other than 0, 5, 9 and 13.
 */
#include "TestLevel.h"

#include <stdexcept>

namespace leveleditor::testsupport {

TestLevel TestLevel::Blank() {
  TestLevel level;
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      const bool ring = row == 0 || row == Rows - 1 || column == 0 || column == Columns - 1;
      level.Set(column, row, ring ? 9 : 0);
    }
  }
  return level;
}

TestLevel TestLevel::Random(std::uint32_t seed) {
  static constexpr std::int32_t codes[] = {0, 5, 9, 13};
  std::mt19937 generator(seed);
  TestLevel level;
  for (std::int32_t& code : level.codes_) code = codes[generator() % 4];
  return level;
}

std::string TestLevel::Bytes() const {
  std::string bytes;
  for (const std::int32_t code : codes_) {
    const auto value = static_cast<std::uint32_t>(code);
    // The lowest byte goes first: 13 becomes 0d 00 00 00, and -1 becomes ff four times.
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xff);
  }
  return bytes;
}

std::string TestLevel::Text(const std::string& lineEnd) const {
  std::string text;
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      switch (Get(column, row)) {
        case 0: text += '.'; break;
        case 5: text += '$'; break;
        case 9: text += '#'; break;
        case 13: text += 'S'; break;
        default: throw std::logic_error("a code without a character has no text");
      }
    }
    text += lineEnd;
  }
  return text;
}

}  // namespace leveleditor::testsupport
