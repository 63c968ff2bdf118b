#include "LevelFiles.h"

#include <string>

#include "TestLevel.h"

namespace leveleditor::testing {

std::vector<std::uint8_t> ExpectedBytes(const LevelGrid& grid) {
  testsupport::TestLevel level;
  grid.ForEachCell([&](Cell cell, CellCode code) { level.Set(cell.column, cell.row, code); });
  const std::string bytes = level.Bytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace leveleditor::testing
