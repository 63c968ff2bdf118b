#pragma once
// Between the level name a user types and the file that holds the level.

#include <string>
#include <string_view>

namespace leveleditor {

// The file a level name saves to: the name followed by ".lvl", or the name as it
// stands where it already ends in ".lvl"; relative to the current directory unless
// it holds one. A name beginning with "~/" lies in `home` (as in a file dialog),
// where `home` is not empty. An empty name and a name ending in "/" name no file:
// they throw EInOutError with ErrorPathNotFound ("Ungültiger Dateiname") rather
// than saving a hidden file ".lvl".
std::string LevelFilePath(std::string_view levelName, std::string_view home);

// The level name that saves a level back to `file`: the name without its ".lvl",
// or, for a file with another ending, the whole name, so that a save writes
// file.lvl beside it and never replaces the file itself. A file named ".lvl"
// keeps its whole name, which LevelFilePath takes back to it.
std::string LevelNameForFile(std::string_view file);

// `file` as an absolute name: relative to the current directory unless it is
// absolute, with "." and ".." parts and doubled slashes taken out by the name
// alone (links are not looked at). Where the current directory is gone, `file`
// as it stands.
std::string AbsoluteFileName(std::string_view file);

}  // namespace leveleditor
