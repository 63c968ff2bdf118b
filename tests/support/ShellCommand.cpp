/*
 * Runs a command through std::system in a subshell, so that the redirection covers a whole &&
 * chain.
 */
#include "ShellCommand.h"

#include <cstdlib>

namespace leveleditor::testsupport {

bool RunsQuietly(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

}  // namespace leveleditor::testsupport
