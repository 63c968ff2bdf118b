#include "SaveLevel.h"

#include "AtomicFile.h"
#include "LevelFileFormat.h"

namespace leveleditor {

void WriteLevelFile(const std::string& path, const LevelGrid& grid) {
  const LevelFileBytes bytes = EncodeLevel(grid);
  ReplaceFileContents(path, bytes);
}

void CreateLevelFile(const std::string& path, const LevelGrid& grid) {
  const LevelFileBytes bytes = EncodeLevel(grid);
  CreateFileContents(path, bytes);
}

void SaveLevel(const std::string& levelName) { WriteLevelFile(levelName + LevelFileExtension, Level); }

}  // namespace leveleditor
