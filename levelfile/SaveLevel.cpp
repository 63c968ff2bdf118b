#include "SaveLevel.h"

#include "IoError.h"
#include "LevelFileFormat.h"
#include "LevelFileName.h"
#include "WriteFile.h"

namespace leveleditor {
namespace {

// The writer reports errno values; the level API reports EInOutError.
void Write(const std::string& path, std::span<const std::uint8_t> bytes, WriteMode mode) {
  const WriteResult result = WriteFile(path, bytes, mode);
  if (result.notRegularFile) throw EInOutError::NotRegularFile();
  ThrowIfFailed(result.errnum);
}

}  // namespace

void WriteLevelFile(const std::string& path, const LevelGrid& grid) {
  Write(path, EncodeLevel(grid), WriteMode::Replace);
}

void CreateLevelFile(const std::string& path, const LevelGrid& grid) {
  Write(path, EncodeLevel(grid), WriteMode::CreateOnly);
}

void SaveLevel(const std::string& levelName) {
  Write(LevelFilePath(levelName, {}), EncodeLevel(Level), WriteMode::Replace);
}

void SaveFileContents(const std::string& path, std::span<const std::uint8_t> bytes, WriteMode mode) {
  Write(path, bytes, mode);
}

}  // namespace leveleditor
