#pragma once
// The file a write finds under the target's name, opened once: the in-place road
// writes through this descriptor, and a replacement copies its metadata.

#include <sys/stat.h>

#include "FileDescriptor.h"
#include "FileMetadata.h"
#include "SaveTarget.h"

namespace leveleditor {

struct ExistingFile {
  FileDescriptor fd;
  // Opened for reading too, so that the in-place road can keep the old bytes.
  bool readable = false;
  // What the descriptor leads to, as fstat tells it when it was opened.
  struct stat info {};
  FileMetadata metadata;
};

// Opens the target's entry for writing, and for reading too where the saver may,
// into `file` (its descriptor and `info`; the metadata is read separately). Never
// follows a link, never blocks (a FIFO put there meanwhile), never takes a
// terminal. Returns 0 or the errno of the open or fstat that failed.
int OpenExisting(const SaveTarget& target, ExistingFile& file);

// Whether the open file has exactly one name, asked of the file system itself: a
// FUSE file system may otherwise answer from a cache that has not yet seen a name
// made a moment ago, and a replace would then part the file from it.
bool HasOneName(const ExistingFile& file);

// Whether the open file is a mount point, which no rename can replace.
bool IsMountPoint(const ExistingFile& file);

// Whether a name made in the directory can be removed again: not in an
// append-only or immutable one.
bool NamesRemovable(int directory);

}  // namespace leveleditor
