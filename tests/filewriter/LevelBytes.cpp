/*
 * Applies the given cells in list order to a blank level, then copies the resulting string's
 * characters into unsigned bytes.
 */
#include "LevelBytes.h"

#include <string>

#include "TestLevel.h"

namespace leveleditor::testing {

std::vector<std::uint8_t> LevelBytes(std::initializer_list<CodeAt> cells) {
  testsupport::TestLevel level = testsupport::TestLevel::Blank();
  for (const CodeAt& cell : cells) level.Set(cell.column, cell.row, cell.code);
  const std::string bytes = level.Bytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace leveleditor::testing
