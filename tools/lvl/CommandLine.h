#pragma once
// The commands of lvl, their options and operands, and their help texts.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace leveleditor::lvl {

enum class CommandId { Check, Show, Make, Render, Stats, Diff };

struct CommandInfo {
  CommandId id;
  std::string_view name;
  std::string_view synopsis;     // "check [--json] FILE..."
  std::string_view summary;      // one line for the overview
  std::string_view description;  // the rest of the command's --help
  int minOperands;
  int maxOperands;  // -1: any number
  int inputs;       // how many leading operands are read; -1: all of them
  bool takesJson;
  bool takesScale;
};

inline constexpr int MinScale = 1;
inline constexpr int MaxScale = 10;

struct Invocation {
  const CommandInfo* command = nullptr;
  std::vector<std::string> operands;
  bool json = false;
  int scale = 1;
};

struct CommandLine {
  enum class Outcome { Run, Help, Version, UsageError };
  Outcome outcome = Outcome::UsageError;
  Invocation invocation;  // for Run
  std::string text;       // for Help and Version the text to print, for UsageError the message
};

// Reads the arguments after the program's name. "--help" and "--version" win over
// everything else on the line; "--" ends the options, so that a file may be
// called "--json"; "-" is an operand (standard input or output).
CommandLine ParseCommandLine(std::span<const std::string> args);

// "lvl 1.0.0\n"
std::string VersionText();

}  // namespace leveleditor::lvl
