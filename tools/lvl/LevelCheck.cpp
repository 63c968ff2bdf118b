#include "LevelCheck.h"

#include "ObjectKind.h"

namespace leveleditor::lvl {

LevelReport InspectLevel(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> fileSize) {
  LevelReport report;
  report.size = bytes.size();
  if (!report.TooLong()) {
    report.length = report.size;
  } else if (fileSize && *fileSize >= report.size) {
    // A file whose stated size is below what was read (as in /proc) keeps its
    // length unknown.
    report.length = fileSize;
  }
  if (!report.SizeOk()) return report;

  report.grid = DecodeLevel(bytes.first<LevelFileSize>());
  for (std::size_t record = 0; record < static_cast<std::size_t>(CellCount); ++record) {
    const CellCode code = report.grid->Get(CellOfRecord(record));
    if (FindKindByCode(code) == nullptr) report.unknownCodes.push_back({record, code});
  }
  return report;
}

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
