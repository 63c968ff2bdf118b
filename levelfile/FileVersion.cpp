#include "FileVersion.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "FileDescriptor.h"
#include "LevelFileFormat.h"
#include "LevelReader.h"
#include "SystemCalls.h"

namespace leveleditor {

FileVersion ReadFileVersion(const std::string& path) {
  FileVersion version;
  // O_NONBLOCK: a FIFO with no writer is not waited on.
  const FileDescriptor file(
      RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }));
  struct stat info {};
  if (!file.Valid()) {
    if (errno == ENOENT && ::lstat(path.c_str(), &info) != 0) return version;
    // There, yet not to be opened: known only by its name's entry.
    if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) {
      version.kind = FileVersion::Kind::Other;
      return version;
    }
  } else if (::fstat(file.Get(), &info) != 0) {
    version.kind = FileVersion::Kind::Other;
    return version;
  }
  version.kind = FileVersion::Kind::Other;
  version.device = info.st_dev;
  version.inode = info.st_ino;
  version.size = info.st_size;
  version.changedAt = std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
  if (!file.Valid() || !S_ISREG(info.st_mode)) return version;
  const BoundedInput input = ReadAtMostFromDescriptor(file.Get(), LevelFileSize + 1);
  if (!input.Ok()) return version;
  const LevelReport report = InspectLevel(input.bytes);
  if (!report.Valid()) return version;
  version.kind = FileVersion::Kind::Level;
  version.grid = *report.grid;
  return version;
}

SaveSurprise SurpriseOfSave(const std::optional<LevelGrid>& base, const FileVersion& now) {
  if (now.kind == FileVersion::Kind::Absent) return SaveSurprise::None;
  if (!base) return SaveSurprise::Made;
  if (now.kind == FileVersion::Kind::Level && now.grid == *base) return SaveSurprise::None;
  return SaveSurprise::Changed;
}

}  // namespace leveleditor
