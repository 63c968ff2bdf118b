#include "LevelReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "FileDescriptor.h"
#include "IoError.h"
#include "LevelFault.h"
#include "ObjectKind.h"
#include "SystemCalls.h"

namespace leveleditor {
namespace {

// ENOENT names either a missing file or a missing directory on the way; which one
// it was decides between "Datei nicht gefunden" and "Ungültiger Dateiname".
int MissingFileError(const std::string& path) {
  const std::filesystem::path directory = std::filesystem::path(path).parent_path();
  struct stat info {};
  const std::string where = directory.empty() ? std::string(".") : directory.string();
  if (::stat(where.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return ErrorFileNotFound;
  return ErrorPathNotFound;
}

// Reads as ReadAtMostFromDescriptor does, from a descriptor already looked at:
// `info` is its fstat, or null where that failed.
BoundedInput ReadFrom(int fd, std::size_t limit, const struct stat* info) {
  BoundedInput input;
  if (info != nullptr && S_ISREG(info->st_mode)) input.fileSize = static_cast<std::uint64_t>(info->st_size);

  input.bytes.resize(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    const ssize_t got = RetryOnEintr([&] { return ::read(fd, input.bytes.data() + filled, limit - filled); });
    if (got < 0) {
      input.errnum = errno;
      input.bytes.clear();
      return input;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  input.bytes.resize(filled);
  return input;
}

}  // namespace

BoundedInput ReadAtMostFromDescriptor(int fd, std::size_t limit) {
  struct stat info {};
  return ReadFrom(fd, limit, ::fstat(fd, &info) == 0 ? &info : nullptr);
}

BoundedInput ReadAtMost(const std::string& path, std::size_t limit, InputKinds kinds) {
  // Opened without blocking, whatever it is: a FIFO without a writer would hold up
  // a plain open for ever, and a file whose owner holds a lease (F_SETLEASE) until
  // the owner lets go or the kernel's lease-break time ends; under O_NONBLOCK that
  // open fails at once with EWOULDBLOCK.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  FileDescriptor file(RetryOnEintr([&] { return ::open(path.c_str(), flags); }));
  if (!file.Valid()) {
    BoundedInput input;
    input.errnum = errno;
    input.openFailed = true;
    // A socket cannot be opened at all (ENXIO): for a reader of regular files
    // that is one more thing that is not one.
    struct stat info {};
    if (kinds == InputKinds::RegularFilesOnly && input.errnum == ENXIO && ::stat(path.c_str(), &info) == 0 &&
        !S_ISREG(info.st_mode)) {
      input.errnum = 0;
      input.openFailed = false;
      input.notRegularFile = true;
    }
    return input;
  }
  struct stat info {};
  const bool looked = ::fstat(file.Get(), &info) == 0;
  if (kinds == InputKinds::RegularFilesOnly && (!looked || !S_ISREG(info.st_mode))) {
    BoundedInput input;
    input.errnum = looked ? 0 : errno;
    input.notRegularFile = looked;
    return input;
  }
  if (kinds == InputKinds::AnyFile) {
    // A stream is read as a plain blocking open would read it. A FIFO waits until
    // its first writer comes, which a plain open would have waited for (poll
    // reports no hang-up on a FIFO that never had a writer; a lease never lies on a
    // FIFO). Then, as a device or terminal, each read waits for data.
    if (looked && S_ISFIFO(info.st_mode)) {
      pollfd writerCame{file.Get(), POLLIN, 0};
      if (RetryOnEintr([&] { return ::poll(&writerCame, 1, -1); }) < 0) {
        BoundedInput input;
        input.errnum = errno;
        return input;
      }
    }
    const int now = ::fcntl(file.Get(), F_GETFL);
    if (now != -1) ::fcntl(file.Get(), F_SETFL, now & ~O_NONBLOCK);
  }
  // A directory opens fine on Linux for a reader of any file; its first read
  // fails with EISDIR.
  return ReadFrom(file.Get(), limit, looked ? &info : nullptr);
}

LevelReport InspectLevel(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> fileSize) {
  LevelReport report;
  report.size = bytes.size();
  if (!report.TooLong()) {
    report.length = report.size;
  } else if (fileSize && *fileSize >= report.size) {
    // A file whose stated size is below what was read (as in /proc) keeps its
    // length unknown.
    report.length = fileSize;
  }
  if (!report.SizeOk()) return report;

  report.grid = DecodeLevel(bytes.first<LevelFileSize>());
  for (std::size_t record = 0; record < static_cast<std::size_t>(CellCount); ++record) {
    const CellCode code = report.grid->Get(CellOfRecord(record));
    if (FindKindByCode(code) == nullptr) report.unknownCodes.push_back({record, code});
  }
  return report;
}

LevelGrid ReadLevelFile(const std::string& path) {
  BoundedInput input = ReadAtMost(path, LevelReadLimit, InputKinds::RegularFilesOnly);
  if (input.notRegularFile) throw ELevelFileError(ErrorAccessDenied, "keine gewöhnliche Datei");
  if (input.errnum == ENOENT) throw EInOutError(MissingFileError(path), ENOENT);
  if (input.errnum != 0) throw EInOutError::FromErrno(input.errnum);

  LevelReport report = InspectLevel(input.bytes, input.fileSize);
  if (report.TooShort()) throw ELevelFileError(ErrorReadPastEnd, DescribeLevelFault(report));
  if (!report.Valid()) throw ELevelFileError(ErrorInvalidNumber, DescribeLevelFault(report));
  return *report.grid;
}

}  // namespace leveleditor
