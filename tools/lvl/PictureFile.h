#pragma once
// Writing the picture that lvl render makes to a named file.

#include <cstdint>
#include <span>
#include <string>

namespace leveleditor::lvl {

// Makes `path` hold exactly `bytes`. An existing regular file (not a symbolic link)
// is truncated and written in place, as image tools write their output: whoever
// already holds it open, such as a thumbnail service that made the file and hands
// its name over, reads the picture through its own descriptor. Should the write
// fail, the file is left empty rather than holding part of a picture. Any other
// name (a new one, a symbolic link) is written as a level is (SaveFileContents,
// through the file writer in filewriter/), without ever showing a partial file; it
// refuses everything that is not a regular file. Throws EInOutError.
void WritePictureFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace leveleditor::lvl
