#pragma once
// A set of levels: numbered names (Level001, Level002, ...) and the level files of
// one folder in the order `ls -v` lists them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace leveleditor {

// The next name of the set after `levelName` whose level is not `taken`: a name
// ending in digits with that number raised by one, as many digits as before or
// more ("Level001" gives "Level002", "Cave09" "Cave10", "Level999" "Level1000"),
// and again while the name is taken; a name without digits at its end first gets
// "2" appended. A name ending in ".lvl" is taken without that ending, as the level
// it saves to.
std::string NextFreeLevelName(std::string_view levelName, const std::function<bool(const std::string&)>& taken);

enum class SetDirection { Previous, Next };

// The level file next to `levelFile` in its folder: of the folder's files whose
// names end in ".lvl" (regular files or links to them, not hidden ones), the first
// after `levelFile`'s name in version order (CompareVersionNames), or the last
// before it; nothing at either end. `levelFile` itself need not exist. The result
// has `levelFile`'s folder part, so that a relative name stays relative. Throws
// EInOutError when the folder cannot be read.
std::optional<std::string> NeighbourLevelFile(std::string_view levelFile, SetDirection direction);

}  // namespace leveleditor
