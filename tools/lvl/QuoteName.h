#pragma once
// File names in messages, quoted as GNU coreutils quote them, so that a name
// holding a newline or another control character cannot fake a line of its own.

#include <string>
#include <string_view>

namespace leveleditor::lvl {

// The name in single quotes ('level 1.lvl'); a name holding a single quote and
// nothing a shell treats specially inside double quotes goes in double quotes
// ("it's.lvl"). Control characters and bytes that are not UTF-8 are written as
// shell escapes outside the quotes: 'a'$'\n''b.lvl'. Valid UTF-8 stays as it is.
std::string QuoteName(std::string_view name);

// How an input operand is named in messages: "standard input" for "-", else the
// quoted name.
std::string InputName(std::string_view operand);

// How an output operand is named in messages: "standard output" for "-", else
// the quoted name.
std::string OutputName(std::string_view operand);

}  // namespace leveleditor::lvl
