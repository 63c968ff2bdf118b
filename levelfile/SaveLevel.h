#pragma once
// Writing a level, or another file the programs save, through the file writer
// (filewriter/WriteFile.h), whose failures come out here as the level API's
// EInOutError.

#include <cstdint>
#include <span>
#include <string>

#include "LevelGrid.h"
#include "WriteFile.h"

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

// Makes `path` hold exactly `bytes`, through the file writer as a level is, in
// the given mode: for the other files the programs save (lvl render's pictures).
// Throws EInOutError: the writer's errno, numbered as Windows numbers it
// (EInOutError::FromErrno), or EInOutError::NotRegularFile where the name leads
// to something other than a regular file or a directory.
void SaveFileContents(const std::string& path, std::span<const std::uint8_t> bytes, WriteMode mode);

}  // namespace leveleditor
