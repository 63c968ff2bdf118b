#pragma once
// The one decision of a save: how the new contents take the target's place.

#include "FileDescriptor.h"
#include "FileMetadata.h"
#include "SaveTarget.h"

namespace leveleditor {

enum class Road {
  Create,             // no file has the name: a new file appears under it, whole
  ReplaceAtomically,  // a new file, given all the old one's metadata, is renamed over it
  WriteInPlace,       // the old file itself is overwritten
  Refuse,             // nothing is written
};

struct SaveRoad {
  Road road = Road::Refuse;
  int refusal = 0;  // the errno that refuses the save
  // The existing file, opened for writing (and reading where allowed) when it
  // was looked at, and its metadata.
  FileDescriptor file;
  bool fileReadable = false;
  FileMetadata metadata;
  // Whether a temporary name may be made in the directory: not where it could
  // never be removed again (an append-only directory).
  bool temporaryNameAllowed = true;
  // Set with the refusal where the target is no regular file and no directory.
  bool notRegularFile = false;
};

// Looks at the target once and chooses its road. A save never changes who may
// read or write the level: the old file is replaced atomically only where the
// saver can give the new one everything the old one has (owner, group, mode, ACL
// and other extended attributes), the file has one name, and the directory lets
// it be replaced (it may be written, it is not append-only, its stickiness does
// not keep the saver out, the file is not a mount point). Otherwise a file the
// saver may write is written in place; all its names then see the new level.
// Only a regular file that the saver may open for writing is written at all, and
// in a sticky directory that everyone may write only one that belongs to the saver
// or to the directory's owner (the kernel's protected_regular rule, kept whether
// that switch is on or off); any other is refused with EACCES.
SaveRoad ChooseRoad(const SaveTarget& target);

}  // namespace leveleditor
