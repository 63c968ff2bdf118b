#pragma once
// The roads on which a new file takes the target's name, for a file that did not
// exist or to replace the old one: made without a name (O_TMPFILE) or, where the
// file system makes no unnamed files, under a hidden temporary name. Which of them
// a write takes, and what it does when one stops, WriteFile decides.

#include <cstdint>
#include <span>

#include "FileMetadata.h"
#include "SaveTarget.h"

namespace leveleditor {

// How far a road with a new file came before it stopped.
enum class NewFileStage {
  Make,      // the new file could not be made
  Fill,      // its bytes could not be written or flushed
  Metadata,  // it could not be given the old file's metadata
  Place,     // it could not take the target's name
};

struct NewFileOutcome {
  int errnum = 0;  // 0 where the new file has the target's name
  NewFileStage stage = NewFileStage::Make;
};

// A new file without a name is filled with `bytes`, given `metadata` where it
// replaces a file (else it keeps the mode it was made with: 0666 less the umask,
// or what the directory's default ACL gives), flushed, and given the target's
// name: a replacement by a rename over the old file, a new file by a link, which
// never replaces a file that took the name meanwhile (EEXIST at Place). Stopped
// anywhere, it leaves nothing behind but for a temporary name the file system
// refuses to remove (see the definition). Where the file system makes no unnamed
// files, stops at Make with EOPNOTSUPP, EISDIR or EINVAL. On success the
// directory is flushed.
NewFileOutcome ThroughUnnamedFile(const SaveTarget& target, std::span<const std::uint8_t> bytes,
                                  const FileMetadata* metadata);

// The same through a file with a hidden temporary name (.leveleditor-NNNNNNNNN.tmp)
// from its creation to its rename (a new file: a rename that refuses to replace,
// else a link and the removal of the temporary name), run as one unsplittable
// step so that a kill of the saver leaves no temporary behind.
NewFileOutcome ThroughTemporaryName(const SaveTarget& target, std::span<const std::uint8_t> bytes,
                                    const FileMetadata* metadata);

}  // namespace leveleditor
