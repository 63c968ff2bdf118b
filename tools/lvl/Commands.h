#pragma once
// Running one lvl command line.

#include <span>
#include <string>

#include "Output.h"

namespace leveleditor::lvl {

// The exit statuses, as diff and cmp have them.
inline constexpr int ExitOk = 0;       // valid, or the same
inline constexpr int ExitInvalid = 1;  // an invalid level or text, or a difference
inline constexpr int ExitTrouble = 2;  // a file that cannot be read or written, a usage error

// Runs the command named by the arguments after the program's name, gathering
// what it prints, and returns the exit status.
int RunLvl(std::span<const std::string> args, CommandOutput& output);

}  // namespace leveleditor::lvl
