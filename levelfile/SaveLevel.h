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

// Writes the program-wide level to levelName + ".lvl". The name is used as typed:
// relative to the current directory unless it holds one, an empty name saves to
// ".lvl". Throws EInOutError; the level itself is never changed.
void SaveLevel(const std::string& levelName);

}  // namespace leveleditor
