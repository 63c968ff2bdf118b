#pragma once
// The level file named on the command line, read once Qt has taken its own
// options (such as -platform) out of the arguments.

#include <optional>
#include <string>

namespace leveleditor {

struct OpenArguments {
  // The one FILE to open; nothing for the blank level.
  std::optional<std::string> file;
  // Set when the arguments are wrong: the message for standard error, the usage
  // line included. The editor then exits with status 2 before any window.
  std::optional<std::string> usageError;
};

// Reads `leveleditor [--] [FILE]` from the arguments that are left after Qt's.
// "--" ends the options; before it, any other argument that begins with "-" is an
// unknown option ("-" alone is a file name). More than one FILE is an error.
OpenArguments ParseOpenArguments(int argc, const char* const* argv);

}  // namespace leveleditor
