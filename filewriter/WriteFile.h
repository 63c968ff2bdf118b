#pragma once
// Putting new contents in a file's place so that a failure never destroys what
// was there and a write never changes who may read or write the file. Plain C++
// over Linux system calls; failures are errno values, never exceptions.

#include <cstdint>
#include <span>
#include <string>

namespace leveleditor {

enum class WriteMode {
  Replace,     // the file is made to hold the bytes, whether it exists or not
  CreateOnly,  // a new file only: nothing that has the name is ever replaced
  // As Replace, but an existing file is always written in place, so that whoever
  // holds it open (a thumbnail service that made it and named it) reads the bytes.
  InPlace,
};

struct WriteResult {
  int errnum = 0;  // 0 where the file holds the bytes, else the errno that failed the write
  // Set, with EACCES, where the name leads to something other than a regular file
  // or a directory (a FIFO, a socket, a device), so that a caller can say what it is.
  bool notRegularFile = false;
};

// Makes `path` hold exactly `bytes`, in the given mode: a new file appears whole
// or not at all; an existing regular file is replaced by a new one only where that
// changes nothing about who may read or write it and where it is found, else
// overwritten in place, protected so that it ends as the old bytes or the new
// (InPlaceRoad.cpp); a symbolic link's target is written; what is no regular file
// is refused. On failure the previous file is unchanged, but in the rare cases of a
// write in place that docs/saving.md lists. A temporary name that the file system
// refuses to remove again stays, and one line on standard error names it. The
// promises, each with the tests that show it, are in docs/saving.md; the decision,
// step by step, is at the definition.
WriteResult WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, WriteMode mode);

}  // namespace leveleditor
