#pragma once
// Putting new contents in a file's place so that a failure never destroys what
// was there and a save never changes who may read or write it.

#include <cstdint>
#include <span>
#include <string>

namespace leveleditor {

// Makes `path` hold exactly `bytes`. ChooseRoad (SaveRoad.h) decides how: a new
// file written completely without a name and renamed over the old one, where it
// can be given everything the old one has (owner, group, mode, ACL, extended
// attributes), so that nobody sees it before it is the file and a crash leaves
// the old file or the new one; else the old file overwritten in place, protected
// as InPlaceRoad.cpp says. A symbolic link's target is written, not the link (see
// FindSaveTarget for the links that are not followed). Only regular files are
// written, and only by a saver who may open them for writing; in a sticky
// directory that everyone may write, only a file of the saver's or of the
// directory's owner (see ChooseRoad). A name that comes
// to exist while it is being created is then replaced. A name holding a NUL is
// refused with 123; a file-size limit (RLIMIT_FSIZE) below the size of `bytes`
// with EFBIG (101), before anything is written. On failure throws EInOutError,
// and the previous file is unchanged. A temporary name that the file system
// refuses to remove again stays beside the file, whatever the outcome, and one
// line on standard error names it.
void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes);

// Makes a new file at `path` hold exactly `bytes`, written the same way, but never
// replaces anything: where the name exists in any form (a symbolic link too, which
// is not followed), or comes to exist before the new file takes it, throws
// EInOutError with EEXIST (80) and leaves what is there as it was.
void CreateFileContents(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace leveleditor
