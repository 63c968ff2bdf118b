#include "LevelCheck.h"

#include "LevelFileFormat.h"

namespace leveleditor::lvl {

std::string SizeFault(const LevelReport& report) {
  const std::string expected = " bytes, a level has " + std::to_string(LevelFileSize);
  if (!report.length) return "more than " + std::to_string(LevelFileSize) + expected;
  return std::to_string(*report.length) + expected;
}

std::string CodeFault(const UnknownCode& unknown) {
  const Cell cell = CellOfRecord(unknown.record);
  return "record " + std::to_string(unknown.record) + " (column " + std::to_string(cell.column) + ", row " +
         std::to_string(cell.row) + "): unknown code " + std::to_string(unknown.code);
}

std::vector<std::string> DescribeFaults(const LevelReport& report) {
  std::vector<std::string> lines;
  if (!report.SizeOk()) lines.push_back(SizeFault(report));
  for (const UnknownCode& unknown : report.unknownCodes) lines.push_back(CodeFault(unknown));
  return lines;
}

}  // namespace leveleditor::lvl
