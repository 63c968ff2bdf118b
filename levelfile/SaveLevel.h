#pragma once
// Writing a level to its file.

#include <string>

#include "LevelGrid.h"

namespace leveleditor {

// Writes `grid` to the file at `path`, exactly as named. Throws EInOutError.
void WriteLevelFile(const std::string& path, const LevelGrid& grid);

// Writes `grid` to a new file at `path`; refuses, with EEXIST, to replace anything
// that has that name. Throws EInOutError.
void CreateLevelFile(const std::string& path, const LevelGrid& grid);

// Writes the program-wide level to the file of a level name (LevelFilePath, with
// no home folder for "~/"): levelName + ".lvl", relative to the current directory
// unless it holds one. Throws EInOutError; the level itself is never changed.
void SaveLevel(const std::string& levelName);

}  // namespace leveleditor
