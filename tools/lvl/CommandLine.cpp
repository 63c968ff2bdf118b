#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>

#ifndef LVL_VERSION
#error "LVL_VERSION must name the program's version"
#endif

namespace leveleditor::lvl {
namespace {

constexpr std::string_view StreamNote = "'-' stands for standard input, or standard output where a file is written.\n";

constexpr std::array<CommandInfo, 6> CommandTable{{
    {CommandId::Check, "check", "check [--json] FILE...", "check that each FILE is a valid level",
     "Checks that each FILE is a level: exactly 10880 bytes, every record one of the\n"
     "codes 0, 5, 9 and 13. Prints one line for each fault and nothing for a valid\n"
     "file. Exit status 0 when every file is valid, 1 when one is not.\n"
     "  --json  print one JSON document instead of the lines\n",
     1, -1, -1, true, false},
    {CommandId::Show, "show", "show FILE", "print the level as text",
     "Prints the level as 40 lines of 68 characters, row 0 first:\n"
     "'#' wall, '$' gold, 'S' snake, '.' empty. The output is the same for the same\n"
     "level every time, so it serves as a git textconv driver.\n",
     1, 1, 1, false, false},
    {CommandId::Make, "make", "make TEXT OUT", "build a level file from its text",
     "Builds the level file OUT from TEXT in the form that 'lvl show' prints. Lines\n"
     "end with LF or CRLF, the last one may end with nothing. A wrong character,\n"
     "line length or number of lines is reported with its line and column, and then\n"
     "nothing is written.\n",
     2, 2, 1, false, false},
    {CommandId::Render, "render", "render FILE OUT.png [--scale N]", "draw the level as the editor shows it",
     "Draws the level as the editor shows it, every cell in its kind's colours on a\n"
     "white 680 x 400 picture, and writes it as PNG.\n"
     "  --scale N  enlarge the picture N times (1 to 10) without smoothing\n",
     2, 2, 1, false, true},
    {CommandId::Stats, "stats", "stats [--json] FILE", "count the cells of each kind",
     "Prints the number of cells of each kind.\n"
     "  --json  print one JSON object instead\n",
     1, 1, 1, true, false},
    {CommandId::Diff, "diff", "diff A B", "list the cells in which two levels differ",
     "Prints one line for each cell in which level B differs from level A, as\n"
     "'column C, row R: wall -> gold', row by row. Exit status 0 when no cell\n"
     "differs, 1 when one does or a level cannot be read.\n",
     2, 2, 2, false, false},
}};

std::string Overview() {
  std::string text =
      "usage: lvl COMMAND [OPTIONS] [FILE...]\n"
      "Checks, shows, builds, draws and compares level files.\n"
      "\n"
      "commands:\n";
  for (const CommandInfo& info : CommandTable) {
    std::string line = "  " + std::string(info.synopsis);
    line.resize(std::max<std::size_t>(line.size() + 2, 36), ' ');
    text += line + std::string(info.summary) + "\n";
  }
  text += "\n";
  text += StreamNote;
  text += "'lvl COMMAND --help' tells more; 'lvl --version' shows the version.\n";
  text += "Exit status 0 for success, 1 for a fault or a difference, 2 for a usage error.\n";
  return text;
}

std::string CommandHelp(const CommandInfo& info) {
  return "usage: lvl " + std::string(info.synopsis) + "\n" + std::string(info.description) + std::string(StreamNote);
}

CommandLine UsageError(const CommandInfo* info, const std::string& message) {
  CommandLine line;
  line.outcome = CommandLine::Outcome::UsageError;
  if (info == nullptr) {
    line.text = "lvl: " + message + "\nTry 'lvl --help'.\n";
  } else {
    line.text = "lvl " + std::string(info->name) + ": " + message + "\nusage: lvl " + std::string(info->synopsis) + "\n";
  }
  return line;
}

CommandLine Text(CommandLine::Outcome outcome, std::string text) {
  CommandLine line;
  line.outcome = outcome;
  line.text = std::move(text);
  return line;
}

bool ParseScale(std::string_view text, int& scale) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value < MinScale || value > MaxScale) return false;
  scale = value;
  return true;
}

}  // namespace

std::string VersionText() { return "lvl " LVL_VERSION "\n"; }

CommandLine ParseCommandLine(std::span<const std::string> args) {
  if (args.empty()) return UsageError(nullptr, "no command given");
  const std::string& first = args[0];
  if (first == "--help") return Text(CommandLine::Outcome::Help, Overview());
  if (first == "--version") return Text(CommandLine::Outcome::Version, VersionText());

  const CommandInfo* info = nullptr;
  for (const CommandInfo& candidate : CommandTable) {
    if (candidate.name == first) info = &candidate;
  }
  if (info == nullptr) {
    if (first.size() > 1 && first[0] == '-') return UsageError(nullptr, "unknown option '" + first + "'");
    return UsageError(nullptr, "unknown command '" + first + "'");
  }

  const std::span<const std::string> rest = args.subspan(1);
  for (const std::string& arg : rest) {
    if (arg == "--") break;
    if (arg == "--help") return Text(CommandLine::Outcome::Help, CommandHelp(*info));
    if (arg == "--version") return Text(CommandLine::Outcome::Version, VersionText());
  }

  CommandLine line;
  line.outcome = CommandLine::Outcome::Run;
  Invocation& invocation = line.invocation;
  invocation.command = info;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& arg = rest[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      invocation.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json" && info->takesJson) {
      invocation.json = true;
    } else if (info->takesScale && (arg == "--scale" || arg.starts_with("--scale="))) {
      std::string value;
      if (arg == "--scale") {
        if (i + 1 == rest.size()) return UsageError(info, "--scale needs a number");
        value = rest[++i];
      } else {
        value = arg.substr(std::string_view("--scale=").size());
      }
      if (!ParseScale(value, invocation.scale)) {
        return UsageError(info, "--scale needs a whole number from " + std::to_string(MinScale) + " to " +
                                    std::to_string(MaxScale) + ", not '" + value + "'");
      }
    } else {
      return UsageError(info, "unknown option '" + arg + "'");
    }
  }

  const int count = static_cast<int>(invocation.operands.size());
  if (count < info->minOperands) return UsageError(info, "missing operand");
  if (info->maxOperands >= 0 && count > info->maxOperands) {
    return UsageError(info, "too many operands");
  }
  const int inputs = info->inputs < 0 ? count : info->inputs;
  int fromStandardInput = 0;
  for (int i = 0; i < inputs; ++i) {
    if (invocation.operands[static_cast<std::size_t>(i)] == "-") ++fromStandardInput;
  }
  if (fromStandardInput > 1) return UsageError(info, "standard input can be read only once");
  return line;
}

}  // namespace leveleditor::lvl
