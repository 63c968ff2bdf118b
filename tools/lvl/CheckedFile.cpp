/*
 * Reads an operand up to LevelReadLimit and turns it into either a read failure or an inspection
 * report.
 */
#include "CheckedFile.h"

namespace leveleditor::lvl {

std::string CheckedFile::ReadFailure() const {
  if (Readable()) return {};
  return std::string(FailedStep()) + ": " + ReadFailureReason(errnum, openFailed);
}

CheckedFile CheckFile(std::string_view operand) {
  CheckedFile file;
  file.operand = std::string(operand);
  BoundedInput input = ReadOperand(operand, LevelReadLimit);
  if (!input.Ok()) {
    // The report keeps its defaults here, so Valid() tests Readable() first.
    file.errnum = input.errnum;
    file.openFailed = input.openFailed;
  } else {
    file.report = InspectLevel(input.bytes, input.fileSize);
  }
  return file;
}

}  // namespace leveleditor::lvl
