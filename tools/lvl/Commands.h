#pragma once
// Running one lvl command line.

#include <span>
#include <string>

#include "Output.h"

namespace leveleditor::lvl {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFault = 1;  // an invalid or unreadable input, a difference, a failed write
inline constexpr int ExitUsage = 2;

// Runs the command named by the arguments after the program's name, gathering
// what it prints, and returns the exit status.
int RunLvl(std::span<const std::string> args, CommandOutput& output);

}  // namespace leveleditor::lvl
