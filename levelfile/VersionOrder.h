#pragma once
// The order of file names with numbers in them that `ls -v` and `sort -V` use:
// "Level2" before "Level10", "Cave09" before "Cave10".

#include <string_view>

namespace leveleditor {

// Negative, zero or positive as `a` sorts before, with or after `b`. Runs of digits
// compare by their value, the text between them byte by byte with letters before
// other bytes and "~" before everything, even the end; the file's suffix (such as
// ".lvl") counts only between names that are otherwise equal; "", ".", ".." and
// then hidden names come first. Names that still compare equal ("a01" and "a1")
// fall back to their bytes, so that the order is total.
int CompareVersionNames(std::string_view a, std::string_view b);

}  // namespace leveleditor
