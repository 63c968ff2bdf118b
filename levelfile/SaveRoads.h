#pragma once
// The roads a save takes once ChooseRoad has chosen: each puts `bytes` in the
// target's place, or throws EInOutError. "Leaving nothing behind" below holds but
// for a temporary name that the file system refuses to remove: it stays, and one
// line on standard error names it (see AtomicRoads.cpp).

#include <cstdint>
#include <span>

#include "FileMetadata.h"
#include "SaveRoad.h"
#include "SaveTarget.h"

namespace leveleditor {

// A new file appears under the target's name holding every byte, or nothing
// does. Returns false, leaving nothing behind, where something has taken the
// name meanwhile; never replaces it. Where the file system makes no unnamed files
// and the directory allows no temporary name (`road`), refuses with EPERM.
bool CreateNewFile(const SaveTarget& target, const SaveRoad& road, std::span<const std::uint8_t> bytes);

// A new file, given `metadata`, takes the old one's place by a rename. Returns
// false, leaving nothing behind and the old file as it was, where the metadata
// cannot be given to the new file after all or the directory refuses the rename
// (the file is a mount point, say): the file is then to be written in place.
bool ReplaceAtomically(const SaveTarget& target, const FileMetadata& metadata, std::span<const std::uint8_t> bytes);

// Overwrites the old file where it stands, so that it holds the old level or the
// new one: see the definition for what protects it. Fails with EBUSY, though
// every byte was written, where the target's name no longer leads to that file at
// the end (another saver replaced it meanwhile): the level under the name does
// not hold the new bytes.
void WriteInPlace(const SaveTarget& target, const SaveRoad& road, std::span<const std::uint8_t> bytes);

}  // namespace leveleditor
