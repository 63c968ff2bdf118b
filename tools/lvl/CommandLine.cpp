/*
 * Turns the arguments of lvl into either an invocation to run or a text to print. One table
 * describes the commands; the parser takes the permitted options and operand counts from it, and
 * the help texts are built from the same rows, so a change to a row alters both. ParseCommandLine
 * looks up the command, lets help and version requests win, collects options and operands, and
 * only then checks how they fit together. Nothing is printed and no file is opened here: RunLvl
 * prints the text or runs the command, and picks the exit status.
 */
#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "QuoteName.h"
#include "RenderLevel.h"

#ifndef LVL_VERSION
#error "LVL_VERSION must name the program's version"
#endif

namespace leveleditor::lvl {
namespace {

constexpr std::string_view StreamNote = "'-' stands for standard input, or standard output where a file is written.\n";

constexpr std::string_view StatusText =
    "Exit status:\n"
    "  0  success: every level is valid, or the levels are the same\n"
    "  1  a level is invalid, or the levels differ\n"
    "  2  trouble: a file cannot be read or written, or a usage error\n";

// The numbers that close each row are minOperands, maxOperands, inputs and options. Keep
// minOperands at least as large as inputs, because ParseCommandLine looks at that many leading
// operands after checking only the minimum. The array size must match the number of rows: with too
// few, the rest would be filled with rows whose name is empty. The order of the rows is the order
// in the overview; lookups go by id or name and do not depend on it.
constexpr std::array<CommandInfo, 8> CommandTable{{
    {CommandId::Check, "check", "check [--json] FILE...", "check [--json] FILE...",
     "check that each FILE is a valid level",
     "Checks that each FILE is a level: exactly 10880 bytes, every record one of the\n"
     "codes 0, 5, 9 and 13. Prints one line for each fault and nothing for a valid\n"
     "file. Exit status 0 when every file is valid, 1 when one is not, 2 when one\n"
     "cannot be read.\n"
     "  --json  print one JSON document instead of the lines (see lvl(1))\n",
     1, -1, -1, TakesJson},
    {CommandId::Show, "show", "show FILE", "show FILE", "print the level as text",
     "Prints the level as 40 lines of 68 characters, row 0 first:\n"
     "'#' wall, '$' gold, 'S' snake, '.' empty. The output is the same for the same\n"
     "level every time, so it serves as a git textconv driver.\n",
     1, 1, 1, 0},
    {CommandId::Make, "make", "make TEXT OUT", "make TEXT OUT", "build a level file from its text",
     "Builds the level file OUT from TEXT in the form that 'lvl show' prints. Lines\n"
     "end with LF or CRLF, the last one may end with nothing. A wrong character,\n"
     "line length or number of lines is reported with its line and column (exit\n"
     "status 1), and then nothing is written. OUT is written as the editor saves a\n"
     "level (see leveleditor(1)).\n",
     2, 2, 1, 0},
    {CommandId::New, "new", "new [--force] OUT", "new [--force] OUT", "write the blank level, a ring of walls",
     "Writes the level that the editor starts from, every cell empty but the ring of\n"
     "212 walls around the edge, to OUT. An existing OUT is left alone unless\n"
     "--force is given.\n"
     "  --force  replace OUT if it exists, as the editor saves\n",
     1, 1, 0, TakesForce},
    {CommandId::Render, "render", "render [--scale N | --size N] [--square] FILE OUT", "render [OPTIONS] FILE OUT",
     "draw the level as the editor shows it",
     "Draws the level as the editor shows it, every cell in its kind's colours, as a\n"
     "680 x 400 picture, and writes it to OUT in the format that OUT's extension\n"
     "names; '-' writes PNG to standard output, which must not be a terminal.\n"
     "  --scale N  enlarge the picture N times (1 to 10) without smoothing\n"
     "  --size N   fit the picture within N x N pixels (1 to 4096) for thumbnails:\n"
     "             every cell the same whole number of pixels, at least one (so\n"
     "             below 68 the picture is 68 x 40), outlines kept while a cell is\n"
     "             at least 4 pixels wide\n"
     "  --square   with --size, centre the picture on a transparent N x N square\n"
     "             (68 x 68 for N below 68)\n",
     2, 2, 1, TakesPicture},
    {CommandId::Stats, "stats", "stats [--json] FILE...", "stats [--json] FILE...", "count the cells of each kind",
     "Prints the number of cells of each kind, one line for each FILE.\n"
     "  --json  print one JSON object on a line for each FILE instead (see lvl(1))\n",
     1, -1, -1, TakesJson},
    {CommandId::Diff, "diff", "diff A B", "diff A B", "list the cells in which two levels differ",
     "Prints one line for each cell in which level B differs from level A, as\n"
     "'column C, row R: wall -> gold', row by row. Exit status 0 when no cell\n"
     "differs, 1 when one does or a level is invalid, 2 when one cannot be read.\n",
     2, 2, 2, 0},
    {CommandId::Help, "help", "help [COMMAND]", "help [COMMAND]", "show this help, or a command's", "", 0, 1, 0, 0},
}};

// The search result is dereferenced unchecked, so every CommandId needs a row in the table.
const CommandInfo& Info(CommandId id) {
  return *std::find_if(CommandTable.begin(), CommandTable.end(),
                       [&](const CommandInfo& info) { return info.id == id; });
}

// Matches the whole name, so "ren" does not find "render". The pointer leads into the constant
// table and stays valid after parsing, which Invocation::command relies on.
const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& info : CommandTable) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

std::string Overview() {
  std::string text =
      "usage: lvl COMMAND [OPTIONS] [FILE...]\n"
      "Checks, shows, builds, draws and compares level files.\n"
      "\n"
      "Commands:\n";
  for (const CommandInfo& info : CommandTable) {
    std::string line = "  " + std::string(info.brief);
    // Pads to column 30 but keeps at least two spaces. The longest brief, "render [OPTIONS] FILE
    // OUT", makes 27 characters with its indent, so all summaries line up now; a brief above 26
    // characters would push its own summary to the right.
    line.resize(std::max<std::size_t>(line.size() + 2, 30), ' ');
    text += line + std::string(info.summary) + "\n";
  }
  text += "\n";
  text += StreamNote;
  text += "'lvl help COMMAND' or 'lvl COMMAND --help' tells more about a command;\n";
  text += "-h is --help, 'lvl --version' shows the version, man lvl the whole story.\n\n";
  text += StatusText;
  return text;
}

std::string CommandHelp(const CommandInfo& info) {
  // The help command has no description of its own, so "lvl help help" and "lvl help --help" print
  // the overview.
  if (info.id == CommandId::Help) return Overview();
  std::string text = "usage: lvl " + std::string(info.synopsis) + "\n" + std::string(info.description);
  if (info.id == CommandId::Render) {
    std::string types;
    // Asked for at run time, from the same list that Render checks OUT's extension against, so the
    // help names the types that are accepted.
    for (const std::string& type : PictureTypes()) types += (types.empty() ? "" : " ") + type;
    text += "Picture types here: " + types + "\n";
  }
  return text + std::string(StreamNote);
}

// Without a command there is no usage line to show, so the message points to the general help
// instead.
CommandLine UsageError(const CommandInfo* info, const std::string& message) {
  CommandLine line;
  line.outcome = CommandLine::Outcome::UsageError;
  if (info == nullptr) {
    line.text = "lvl: " + message + "\nTry 'lvl --help'.\n";
  } else {
    line.text = CommandUsageError(info->id, message);
  }
  return line;
}

CommandLine Text(CommandLine::Outcome outcome, std::string text) {
  CommandLine line;
  line.outcome = outcome;
  line.text = std::move(text);
  return line;
}

// Accepts digits only, from the first character to the last: "10x" stops early, " 5" and "+5" do
// not start a number, and a value too large for int sets the error. A minus sign does parse, so
// the range check is what turns "-3" away. `number` changes only on success.
bool ParseNumber(std::string_view text, int min, int max, int& number) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value < min || value > max) return false;
  number = value;
  return true;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// The value of a numeric option: "--size N" or "--size=N". Returns an error
// message, empty when `number` was set.
std::string NumericOption(std::string_view option, int min, int max, std::span<const std::string> rest, std::size_t& i,
                          int& number) {
  const std::string& arg = rest[i];
  std::string value;
  if (arg == option) {
    if (i + 1 == rest.size()) return std::string(option) + " needs a number";
    // Moves the caller's index as well, so that its loop does not take the value for an operand.
    // The next argument is used whatever it looks like: "--size --square" complains about
    // "--square" as a number.
    value = rest[++i];
  } else {
    // Relies on IsOption having matched, so that a '=' follows the name: for "--size=64" the text
    // from position 7 is "64". "--size=" leaves an empty value, which ParseNumber refuses.
    value = arg.substr(option.size() + 1);
  }
  if (!ParseNumber(value, min, max, number)) {
    return std::string(option) + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
           ", not " + QuoteName(value);
  }
  return {};
}

// The character after the name must be '=', so "--sizes" is not taken for "--size".
bool IsOption(std::string_view arg, std::string_view option) {
  return arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=');
}

}  // namespace

// LVL_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
std::string VersionText() { return "lvl " LVL_VERSION "\n"; }

std::string CommandUsageError(CommandId id, const std::string& message) {
  const CommandInfo& info = Info(id);
  return "lvl " + std::string(info.name) + ": " + message + "\nusage: lvl " + std::string(info.synopsis) + "\n";
}

CommandLine ParseCommandLine(std::span<const std::string> args) {
  if (args.empty()) return UsageError(nullptr, "no command given");
  const std::string& first = args[0];
  if (IsHelp(first)) return Text(CommandLine::Outcome::Help, Overview());
  if (first == "--version") return Text(CommandLine::Outcome::Version, VersionText());

  const CommandInfo* info = FindCommand(first);
  if (info == nullptr) {
    // A lone "-" is reported as a command, as it names a stream elsewhere and is no option.
    if (first.size() > 1 && first[0] == '-') return UsageError(nullptr, "unknown option " + QuoteName(first));
    return UsageError(nullptr, "unknown command " + QuoteName(first));
  }

  const std::span<const std::string> rest = args.subspan(1);
  // A separate pass ahead of any checking, so "lvl render --bogus --help" still prints the help.
  // It stops at "--", after which "--help" is a file name.
  for (const std::string& arg : rest) {
    if (arg == "--") break;
    if (IsHelp(arg)) return Text(CommandLine::Outcome::Help, CommandHelp(*info));
    if (arg == "--version") return Text(CommandLine::Outcome::Version, VersionText());
  }

  CommandLine line;
  line.outcome = CommandLine::Outcome::Run;
  Invocation& invocation = line.invocation;
  invocation.command = info;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& arg = rest[i];
    const bool picture = (info->options & TakesPicture) != 0;
    // The test for an empty argument must precede arg[0]. An empty argument counts as an operand,
    // and so does a second "--".
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      invocation.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json" && (info->options & TakesJson)) {
      invocation.json = true;
    } else if (arg == "--force" && (info->options & TakesForce)) {
      invocation.force = true;
    } else if (arg == "--square" && picture) {
      invocation.square = true;
    } else if (picture && IsOption(arg, "--scale")) {
      const std::string error = NumericOption("--scale", MinScale, MaxScale, rest, i, invocation.scale);
      if (!error.empty()) return UsageError(info, error);
    } else if (picture && IsOption(arg, "--size")) {
      const std::string error = NumericOption("--size", MinSize, MaxSize, rest, i, invocation.size);
      if (!error.empty()) return UsageError(info, error);
    } else {
      // Also reached by an option that belongs to another command, such as "check --force".
      return UsageError(info, "unknown option " + QuoteName(arg));
    }
  }

  const int count = static_cast<int>(invocation.operands.size());
  if (count < info->minOperands) return UsageError(info, "missing operand");
  if (info->maxOperands >= 0 && count > info->maxOperands) {
    return UsageError(info, "too many operands");
  }
  // Zero can mean "not given" because MinScale and MinSize are both 1, so no accepted value is
  // mistaken for it.
  if (invocation.scale != 0 && invocation.size != 0) return UsageError(info, "--scale and --size exclude each other");
  if (invocation.square && invocation.size == 0) return UsageError(info, "--square needs --size");

  // Help is answered here and never leaves with the outcome Run.
  if (info->id == CommandId::Help) {
    if (count == 0) return Text(CommandLine::Outcome::Help, Overview());
    const CommandInfo* topic = FindCommand(invocation.operands[0]);
    if (topic == nullptr) return UsageError(info, "unknown command " + QuoteName(invocation.operands[0]));
    return Text(CommandLine::Outcome::Help, CommandHelp(*topic));
  }

  // Only operands that are read count, since "-" as an output means standard output. "make - -"
  // has one input and passes, while "diff - -" and "check - a -" each name standard input twice
  // and are refused, as the first read would leave nothing for the second.
  const int inputs = info->inputs < 0 ? count : info->inputs;
  int fromStandardInput = 0;
  for (int i = 0; i < inputs; ++i) {
    if (invocation.operands[static_cast<std::size_t>(i)] == "-") ++fromStandardInput;
  }
  if (fromStandardInput > 1) return UsageError(info, "standard input can be read only once");
  return line;
}

}  // namespace leveleditor::lvl
