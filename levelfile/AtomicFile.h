#pragma once
// Replacing a file's contents so that a failure never destroys what was there.

#include <cstdint>
#include <span>
#include <string>

namespace leveleditor {

// Makes `path` hold exactly `bytes`. The new contents are written to a file
// without a name (or, where the file system cannot do that, under a hidden
// owner-only name) in the target's directory, given the target's owner, group and
// mode as far as the saver may set them, flushed, and only then renamed over the
// target: nobody sees them before they are the file, and a crash leaves the old
// file or the new one. A symbolic link's target is replaced, not the link (see
// FindSaveTarget for the links that are not followed). Only regular files are
// replaced, and only by a saver who may write them. Where the directory allows no
// replacing but the file may be written, it is overwritten in place, with its room
// reserved first. A name holding a NUL is refused with 123. On failure throws
// EInOutError, and the previous file is unchanged unless the failure struck the
// in-place write itself.
void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes);

// Makes a new file at `path` hold exactly `bytes`, written the same way, but never
// replaces anything: where the name exists in any form (a symbolic link too, which
// is not followed), or comes to exist before the new file takes it, throws
// EInOutError with EEXIST (80) and leaves what is there as it was.
void CreateFileContents(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace leveleditor
