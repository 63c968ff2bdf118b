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

// Makes `path` hold exactly `bytes`. With Replace: a new file written completely
// without a name and renamed over the old one, where it can be given everything
// the old one has (owner, group, mode, ACL, extended attributes), so that nobody
// sees it before it is the file and a crash leaves the old file or the new one;
// else the old file overwritten in place, protected as InPlaceRoad.cpp says. A
// symbolic link's target is written, not the link (see FindSaveTarget for the
// links that are not followed). Only regular files are written, and only by a
// saver who may open them for writing; in a sticky directory that everyone may
// write, only a file of the saver's or of the directory's owner. A name that
// comes to exist while it is being created is then replaced. With CreateOnly:
// where the name exists in any form (a symbolic link too, which is not followed),
// or comes to exist before the new file takes it, fails with EEXIST and leaves
// what is there as it was. With InPlace: as Replace, but an existing file is
// always written in place, never replaced. A name holding a NUL fails with
// EINVAL; a file-size limit (RLIMIT_FSIZE) below the size of `bytes` with EFBIG,
// before anything is written. On failure the previous file is unchanged, but where a write in place
// comes up short and cannot be undone (InPlaceRoad.cpp says when). A temporary
// name that the file system refuses to remove again stays beside the file,
// whatever the outcome, and one line on standard error names it. The rules in
// full are at the definition.
WriteResult WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, WriteMode mode);

}  // namespace leveleditor
