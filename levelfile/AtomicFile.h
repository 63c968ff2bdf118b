#pragma once
// Replacing a file's contents so that a failure never destroys what was there.

#include <cstdint>
#include <span>
#include <string>

namespace leveleditor {

// Makes `path` hold exactly `bytes`: writes a temporary file in the same directory,
// flushes it, renames it over the target and flushes the directory. An existing
// file keeps its permission bits; a symbolic link's target is replaced, not the
// link. Where the directory refuses new files but the existing target may be
// written, the target is overwritten in place instead. On failure throws
// EInOutError; the previous file is then unchanged and no temporary file remains.
void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace leveleditor
