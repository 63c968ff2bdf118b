#pragma once
// Where the file system shares blocks between files (btrfs, XFS): the new contents
// are written to an unnamed file first, where a full disk fails before anything
// changes, and then cloned over the old file in one call.

#include <cstddef>

#include "FileDescriptor.h"

namespace leveleditor {

// An empty unnamed file (O_TMPFILE with O_EXCL: it can never be given a name) whose
// ranges the file system can clone into the open file `target`: made in
// `directory`, the target's folder, else in the temporary folder ($TMPDIR where
// that is an absolute path, else /tmp) where the target's file system clones from
// there. Returns an invalid descriptor where there is none, and where the target's
// file system clones nothing.
FileDescriptor CloneSourceFor(int directory, int target);

// Clones the first `size` bytes of `source` over the start of `target` in one call
// (FICLONERANGE). Returns 0 or its errno.
int CloneOver(int target, int source, std::size_t size);

// Whether a clone's errno says that the file system refused this clone as a whole
// before changing anything: no clone between these files (another file system or
// mount, a file system without shared blocks), or not of this range.
bool CloneRefused(int errnum);

}  // namespace leveleditor
