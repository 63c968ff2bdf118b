#include "LevelFault.h"

#include "LevelFileFormat.h"

namespace leveleditor {

std::string DescribeLevelFault(const LevelReport& report) {
  const std::string levelSize = "ein Level hat " + std::to_string(LevelFileSize);
  if (report.TooShort()) return std::to_string(report.size) + " Bytes; " + levelSize;
  if (report.TooLong()) {
    const std::string length =
        report.length ? std::to_string(*report.length) : "mehr als " + std::to_string(LevelFileSize);
    return length + " Bytes; " + levelSize;
  }
  if (report.unknownCodes.empty()) return {};
  const UnknownCode& first = report.unknownCodes.front();
  const Cell cell = CellOfRecord(first.record);
  std::string fault = "Zelle Spalte " + std::to_string(cell.column) + ", Zeile " + std::to_string(cell.row) +
                      ": unbekannter Code " + std::to_string(first.code);
  const std::size_t more = report.unknownCodes.size() - 1;
  if (more == 1) fault += " (und 1 weitere Zelle)";
  if (more > 1) fault += " (und " + std::to_string(more) + " weitere Zellen)";
  return fault;
}

}  // namespace leveleditor
