#include "LevelFiles.h"

#include "ObjectKind.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TestLevel.h"

namespace leveleditor::testing {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> ExpectedBytes(const LevelGrid& grid) {
  testsupport::TestLevel level;
  grid.ForEachCell([&](Cell cell, CellCode code) { level.Set(cell.column, cell.row, code); });
  const std::string bytes = level.Bytes();
  return {bytes.begin(), bytes.end()};
}

EditedLevelInScratch::EditedLevelInScratch() {
  ResetLevel();
  old = ExpectedBytes(Level);
  SetCell(5, 2, GoldCode);
  edited = ExpectedBytes(Level);
}

}  // namespace leveleditor::testing
