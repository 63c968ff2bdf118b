#include "LevelSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "IoError.h"
#include "LevelFileFormat.h"
#include "LevelFileName.h"
#include "SaveLevel.h"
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

constexpr int MostDuplicateAttempts = 100;

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

Directory OpenFolder(const std::string& folder) {
  Directory directory(opendir(folder.c_str()));
  if (!directory) ThrowErrno(errno);
  return directory;
}

// Calls `visit` with each name of the folder that could be a level file of the
// set (the name alone; whether it is a regular file is the caller's to ask).
template <typename Visit>
void ForEachLevelFileName(DIR* directory, Visit visit) {
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(directory);
    if (entry == nullptr) {
      if (errno != 0) ThrowErrno(errno);
      return;
    }
    if (IsLevelFileName(entry->d_name)) visit(std::string_view(entry->d_name));
  }
}

std::int64_t Nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

// The stamp of the name in the folder `at` where it is a regular file or a link
// to one: a member of the set.
std::optional<FileStamp> MemberStamp(int at, const char* name) {
  struct stat info {};
  if (fstatat(at, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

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

  const Directory directory = OpenFolder(folder);
  std::optional<std::string> best;
  const bool next = direction == SetDirection::Next;
  ForEachLevelFileName(directory.get(), [&](std::string_view name) {
    const int fromCurrent = CompareVersionNames(name, current);
    if (next ? fromCurrent <= 0 : fromCurrent >= 0) return;
    if (best && (next ? CompareVersionNames(name, *best) >= 0 : CompareVersionNames(name, *best) <= 0)) return;
    if (MemberStamp(dirfd(directory.get()), std::string(name).c_str())) best = std::string(name);
  });
  if (!best) return std::nullopt;
  return folderPart + *best;
}

std::vector<LevelFileEntry> LevelFilesOf(const std::string& folder) {
  const Directory directory = OpenFolder(folder);
  std::vector<LevelFileEntry> entries;
  ForEachLevelFileName(directory.get(), [&](std::string_view name) {
    std::string owned(name);
    if (const std::optional<FileStamp> stamp = MemberStamp(dirfd(directory.get()), owned.c_str())) {
      entries.push_back({std::move(owned), *stamp});
    }
  });
  std::sort(entries.begin(), entries.end(),
            [](const LevelFileEntry& a, const LevelFileEntry& b) { return CompareVersionNames(a.name, b.name) < 0; });
  return entries;
}

std::optional<FileStamp> LevelFileStampOf(const std::string& folder, const std::string& name) {
  if (!IsLevelFileName(name) || name.find('/') != std::string::npos) return std::nullopt;
  return MemberStamp(AT_FDCWD, (folder + '/' + name).c_str());
}

std::string DuplicateLevel(const std::string& folder, const std::string& name, const LevelGrid& grid,
                           std::string& tried) {
  const auto taken = [&](const std::string& levelName) {
    struct stat info {};
    return lstat(LevelFilePath(folder + '/' + levelName, {}).c_str(), &info) == 0;
  };
  std::string levelName = LevelNameForFile(name);
  // Each name found taken by another program between the look and the write is
  // passed over; so many in a row mean something keeps answering "exists", and
  // the copy gives up rather than hold the window.
  for (int attempt = 0; attempt < MostDuplicateAttempts; ++attempt) {
    levelName = NextFreeLevelName(levelName, taken);
    std::string file = LevelFilePath(levelName, {});
    tried = folder;
    tried.append(1, '/').append(file);
    try {
      CreateLevelFile(tried, grid);
      return file;
    } catch (const EInOutError& error) {
      if (error.SystemErrno() != EEXIST) throw;
    }
  }
  ThrowErrno(EEXIST);
}

}  // namespace leveleditor
