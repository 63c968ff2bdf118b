#pragma once
// The road on which the old file itself is overwritten.

#include <cstdint>
#include <span>

#include "ExistingFile.h"
#include "SaveTarget.h"

namespace leveleditor {

// Overwrites the old file `file` where it stands, so that it holds the old bytes
// or the new ones: see the definition for what protects it. Returns 0 or the
// errno that failed the write. Fails with EBUSY, though every byte was written,
// where the target's name no longer leads to that file at the end (another saver
// replaced it meanwhile): the file under the name does not hold the new bytes.
int WriteInPlace(const SaveTarget& target, const ExistingFile& file, std::span<const std::uint8_t> bytes);

}  // namespace leveleditor
