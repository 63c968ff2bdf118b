#pragma once
// The two command-line options that every packaged program answers without
// starting: --help and --version. Every other argument is left to Qt (which takes
// its own, such as -platform) and then to ParseOpenArguments.

#include <optional>

namespace leveleditor {

// When an argument before any "--" is exactly "--help" or "--version" (the first
// of them counts),
// prints the help text or the version to standard output and returns the exit
// status: 0, or 1 when standard output could not be written. Returns nothing when
// neither is given and the editor is to start.
std::optional<int> AnswerInformationOptions(int argc, const char* const* argv);

}  // namespace leveleditor
