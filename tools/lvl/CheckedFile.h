#pragma once
// One input read and inspected as a level file: what every command that reads
// levels starts from.

#include <string>
#include <string_view>

#include "LevelCheck.h"
#include "Operand.h"

namespace leveleditor::lvl {

struct CheckedFile {
  std::string operand;  // as given on the command line, "-" for standard input
  int errnum = 0;       // why it could not be read; 0 when it was
  bool openFailed = false;
  LevelReport report;  // meaningful only when it was read

  bool Readable() const { return errnum == 0; }
  std::string_view FailedStep() const { return ReadStepName(openFailed); }
  bool Valid() const { return Readable() && report.Valid(); }
  // "cannot open: No such file or directory"; for a readable file empty.
  std::string ReadFailure() const;
};

// Reads at most LevelReadLimit bytes of the input and inspects them.
CheckedFile CheckFile(std::string_view operand);

}  // namespace leveleditor::lvl
