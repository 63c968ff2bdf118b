#include "OpenArguments.h"

#include <string_view>

namespace leveleditor {
namespace {

constexpr std::string_view UsageLine =
    "Usage: leveleditor [--help | --version] [[--] FILE]\n"
    "Try 'leveleditor --help' for more information.\n";

OpenArguments UsageError(const std::string& problem) {
  return OpenArguments{std::nullopt, "leveleditor: " + problem + "\n" + std::string(UsageLine)};
}

}  // namespace

OpenArguments ParseOpenArguments(int argc, const char* const* argv) {
  OpenArguments parsed;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      return UsageError("unrecognized option '" + std::string(argument) + "'");
    }
    if (parsed.file) return UsageError("extra operand '" + std::string(argument) + "'");
    parsed.file = std::string(argument);
  }
  return parsed;
}

}  // namespace leveleditor
