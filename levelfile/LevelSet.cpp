#include "LevelSet.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "IoError.h"
#include "LevelFileFormat.h"
#include "LevelFileName.h"
#include "VersionOrder.h"

namespace leveleditor {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number `digits` raised by one, keeping its width unless it grows.
std::string Increment(std::string digits) {
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return digits;
    }
    *digit = '0';
  }
  return '1' + digits;
}

bool IsLevelFileName(std::string_view entry) {
  constexpr std::string_view Extension = LevelFileExtension;
  return entry.size() > Extension.size() && entry.ends_with(Extension) && !entry.starts_with('.');
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

}  // namespace

std::string NextFreeLevelName(std::string_view levelName, const std::function<bool(const std::string&)>& taken) {
  std::string stem = LevelNameForFile(levelName);
  std::size_t digitsStart = stem.size();
  while (digitsStart > 0 && IsDigit(stem[digitsStart - 1])) --digitsStart;
  std::string prefix = stem.substr(0, digitsStart);
  std::string number = digitsStart == stem.size() ? std::string("2") : Increment(stem.substr(digitsStart));
  while (taken(prefix + number)) number = Increment(number);
  return prefix + number;
}

std::optional<std::string> NeighbourLevelFile(std::string_view levelFile, SetDirection direction) {
  const std::size_t slash = levelFile.rfind('/');
  const std::string folderPart(slash == std::string_view::npos ? std::string_view() : levelFile.substr(0, slash + 1));
  const std::string_view current = levelFile.substr(folderPart.size());
  const std::string folder = folderPart.empty() ? std::string(".") : folderPart;

  const std::unique_ptr<DIR, DirectoryCloser> directory(opendir(folder.c_str()));
  if (!directory) ThrowErrno(errno);
  std::optional<std::string> best;
  const bool next = direction == SetDirection::Next;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(directory.get());
    if (entry == nullptr) {
      if (errno != 0) ThrowErrno(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (!IsLevelFileName(name)) continue;
    const int fromCurrent = CompareVersionNames(name, current);
    if (next ? fromCurrent <= 0 : fromCurrent >= 0) continue;
    if (best && (next ? CompareVersionNames(name, *best) >= 0 : CompareVersionNames(name, *best) <= 0)) continue;
    struct stat info {};
    if (fstatat(dirfd(directory.get()), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    best = std::string(name);
  }
  if (!best) return std::nullopt;
  return folderPart + *best;
}

}  // namespace leveleditor
