#include "SaveLevel.h"

#include "FileContentsWriter.h"
#include "LevelFileFormat.h"
#include "LevelFileName.h"

namespace leveleditor {

void WriteLevelFile(const std::string& path, const LevelGrid& grid) { ReplaceFileContents(path, EncodeLevel(grid)); }

void CreateLevelFile(const std::string& path, const LevelGrid& grid) { CreateFileContents(path, EncodeLevel(grid)); }

void SaveLevel(const std::string& levelName) { ReplaceFileContents(LevelFilePath(levelName, {}), EncodeLevel(Level)); }

}  // namespace leveleditor
