#pragma once
// The commands of lvl, their options and operands, and their help texts.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace leveleditor::lvl {

enum class CommandId { Check, Show, Make, New, Render, Stats, Diff, Help };

// The options a command may take.
enum Option : unsigned {
  TakesJson = 1u << 0,     // --json
  TakesPicture = 1u << 1,  // --scale N, --size N, --square
  TakesForce = 1u << 2,    // --force
};

struct CommandInfo {
  CommandId id;
  std::string_view name;
  std::string_view synopsis;     // "check [--json] FILE..."
  std::string_view brief;        // the synopsis in the overview, where it may be shorter
  std::string_view summary;      // one line for the overview
  std::string_view description;  // the rest of the command's help
  int minOperands;
  int maxOperands;  // -1: any number
  int inputs;       // how many leading operands are read; -1: all of them
  unsigned options;
};

inline constexpr int MinScale = 1;
inline constexpr int MaxScale = 10;
// --size: below 68 every cell still gets its one pixel, so the picture exceeds
// the size; the largest size keeps a square picture within a few tens of megabytes.
inline constexpr int MinSize = 1;
inline constexpr int MaxSize = 4096;

struct Invocation {
  const CommandInfo* command = nullptr;
  std::vector<std::string> operands;
  bool json = false;
  bool force = false;
  int scale = 0;  // 0: not given
  int size = 0;   // 0: not given
  bool square = false;
};

struct CommandLine {
  enum class Outcome { Run, Help, Version, UsageError };
  Outcome outcome = Outcome::UsageError;
  Invocation invocation;  // for Run
  std::string text;       // for Help and Version the text to print, for UsageError the message
};

// Reads the arguments after the program's name. "--help" (or "-h") and
// "--version" win over everything else on the line; "--" ends the options, so
// that a file may be called "--json"; "-" is an operand (standard input or
// output). Options may stand before, between or after the operands.
CommandLine ParseCommandLine(std::span<const std::string> args);

// "lvl 1.0.0\n"
std::string VersionText();

// The usage error of a command ("lvl render: MESSAGE" and its usage line).
std::string CommandUsageError(CommandId id, const std::string& message);

}  // namespace leveleditor::lvl
