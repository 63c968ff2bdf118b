#pragma once
// What is wrong with a file that is no level, told in German as precisely as
// `lvl check` tells it, for the editor's report below the error's own text.

#include <string>

#include "IoError.h"
#include "LevelReader.h"

namespace leveleditor {

// The I/O error of a file that was read but is no level: its number and text as
// EInOutError has them, and the fault in a sentence of its own.
class ELevelFileError : public EInOutError {
 public:
  ELevelFileError(int errorCode, std::string fault) : EInOutError(errorCode), fault_(std::move(fault)) {}
  // "100 Bytes; ein Level hat 10880", "Zelle Spalte 7, Zeile 5: unbekannter Code 7".
  const std::string& Fault() const noexcept { return fault_; }

 private:
  std::string fault_;
};

// The fault of a level report that is not Valid(): its size against a level's,
// or its first unknown code with its cell (column and row counted from 0, as
// `lvl check` counts them) and how many more there are.
std::string DescribeLevelFault(const LevelReport& report);

}  // namespace leveleditor
