#include "LevelFileName.h"

#include <filesystem>

#include "IoError.h"
#include "LevelFileFormat.h"

namespace leveleditor {
namespace {

constexpr std::string_view Extension = LevelFileExtension;

}  // namespace

std::string LevelFilePath(std::string_view levelName, std::string_view home) {
  const std::string_view lastPart = levelName.substr(levelName.rfind('/') + 1);
  if (lastPart.empty()) throw EInOutError(ErrorPathNotFound);
  std::string path;
  if (levelName.starts_with("~/") && !home.empty()) {
    path.append(home);
    levelName.remove_prefix(1);
  }
  path.append(levelName);
  if (!levelName.ends_with(Extension)) path.append(Extension);
  return path;
}

std::string LevelNameForFile(std::string_view file) {
  const std::string_view lastPart = file.substr(file.rfind('/') + 1);
  if (!lastPart.ends_with(Extension) || lastPart == Extension) return std::string(file);
  return std::string(file.substr(0, file.size() - Extension.size()));
}

std::string AbsoluteFileName(std::string_view file) {
  std::error_code error;
  const std::filesystem::path path(file);
  const std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::current_path(error) / path;
  if (error) return std::string(file);
  return absolute.lexically_normal().string();
}

}  // namespace leveleditor
