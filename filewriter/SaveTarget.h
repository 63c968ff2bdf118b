#pragma once
// What a file name given to the writer refers to, as the kernel sees it.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "FileDescriptor.h"

namespace leveleditor {

struct SaveTarget {
  // The directory that holds the entry, open for the *at calls; opened for reading
  // where it may be read, so that it can be flushed, else only as a path.
  FileDescriptor directory;
  bool directoryReadable = false;
  // The entry in that directory: never a symbolic link.
  std::string name;
  // What the entry is now, if it exists.
  std::optional<struct stat> existing;
};

// Finds the file that `path` names, into `target`. Returns 0 or the errno that
// stops the search. Symbolic links, in the directory part and at the end, are
// followed one at a time from their text, as the kernel would follow them, and
// each is checked first: a link that lies in a sticky directory that everyone may
// write is followed only if it belongs to the saver or to the directory's owner
// (the rule of the kernel's protected_symlinks, applied even where that switch is
// off), also where another link leads to it; any other is refused with EACCES. A
// link that names no file yet leads to a new file where it points. A link of /proc
// (a magic link such as /proc/PID/root or /proc/self/fd/N) is followed by the
// kernel, to what it really leads to: in the directory part the walk goes on from
// the directory the kernel reached; at the end its text must lead to the very file
// the kernel reached, else the target is refused (ENOENT where the text names
// nothing, EXDEV where it names another file).
int FindSaveTarget(const std::string& path, SaveTarget& target);

// The place for a file that `path` names and that does not exist yet, into
// `target`: its directory is found as above, but an entry of that name of any
// kind, a symbolic link too (dangling or not), fails with EEXIST and is not
// followed. Returns 0 or the errno.
int FindNewFileTarget(const std::string& path, SaveTarget& target);

}  // namespace leveleditor
