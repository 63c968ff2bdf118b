#pragma once
// Reading level files: a bounded read that no endless or blocking input can hold
// up, the check of a level's bytes, and the reader the editor opens levels with.
// The editor and lvl read levels through these functions alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "GridGeometry.h"
#include "LevelFileFormat.h"
#include "LevelGrid.h"

namespace leveleditor {

// How many bytes to read of a level file: one more than a level has, so that an
// overlong file is told apart from a complete one without reading it whole.
inline constexpr std::size_t LevelReadLimit = LevelFileSize + 1;

struct BoundedInput {
  // The first bytes of the input, at most the limit that was asked for.
  std::vector<std::uint8_t> bytes;
  // The length of the whole input when it is a regular file, which may exceed
  // the bytes read; nothing for a pipe, a terminal or a device.
  std::optional<std::uint64_t> fileSize;
  // The errno of a failed open or read; 0 when the input was read.
  int errnum = 0;
  // Whether the failure was in opening the input (else in reading it).
  bool openFailed = false;
  // Set when a reader of regular files only met something else: a directory, a
  // FIFO, a socket or a device. Nothing was read from it.
  bool notRegularFile = false;

  bool Ok() const { return errnum == 0 && !notRegularFile; }
};

// Reads from an open descriptor, which stays open, until its end or until `limit`
// bytes have arrived, whichever comes first.
BoundedInput ReadAtMostFromDescriptor(int fd, std::size_t limit);

enum class InputKinds {
  // Only a regular file is read. Anything else is opened without blocking (a FIFO
  // with no writer would hold up a plain open for ever) and refused unread.
  RegularFilesOnly,
  // Whatever the name opens: pipes and devices too, for a tool that reads streams.
  AnyFile,
};

// Opens the file at `path` and reads it as ReadAtMostFromDescriptor does.
BoundedInput ReadAtMost(const std::string& path, std::size_t limit, InputKinds kinds);

struct UnknownCode {
  std::size_t record = 0;  // counted from 0, in file order
  CellCode code = 0;
};

struct LevelReport {
  // The number of bytes seen; reading stops one byte past a level's size.
  std::size_t size = 0;
  // The input's whole length where it is known: always when the size is at most a
  // level's, and for a longer regular file; not for a longer pipe or device.
  std::optional<std::uint64_t> length;
  // The records whose code no kind has, in file order. Filled only when the
  // size is right.
  std::vector<UnknownCode> unknownCodes;
  // The decoded level, when the size is right (unknown codes stand as they are).
  std::optional<LevelGrid> grid;

  bool SizeOk() const { return size == LevelFileSize; }
  bool TooShort() const { return size < LevelFileSize; }
  bool TooLong() const { return size > LevelFileSize; }
  bool Valid() const { return SizeOk() && unknownCodes.empty(); }
};

// Inspects the first bytes of a level file, as read with LevelReadLimit.
// `fileSize` is the length of the whole input when it is a regular file.
LevelReport InspectLevel(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> fileSize = std::nullopt);

// The level in the regular file at `path`. Throws EInOutError: 2 when the file
// does not exist, 3 when a directory on the way does not, 5 when it may not be
// read or is no regular file, 100 when it is shorter than a level, 106 when it is
// longer or holds a code that no kind has, and the errno's number for any other
// failure. A file that was looked at and is no level throws ELevelFileError
// (LevelFault.h), which tells the fault.
LevelGrid ReadLevelFile(const std::string& path);

}  // namespace leveleditor
