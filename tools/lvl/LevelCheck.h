#pragma once
// What is wrong with a level file, in lvl's words: its length, then every record's code.

#include <string>
#include <vector>

#include "LevelReader.h"

namespace leveleditor::lvl {

// The fault of a wrong size, "10879 bytes, a level has 10880", or for a longer
// input of unknown length "more than 10880 bytes, a level has 10880".
std::string SizeFault(const LevelReport& report);
// "record 141 (column 5, row 2): unknown code 7"
std::string CodeFault(const UnknownCode& unknown);

// One line per fault, without the file's name and line end: the size's, else one
// for each unknown code.
std::vector<std::string> DescribeFaults(const LevelReport& report);

}  // namespace leveleditor::lvl
