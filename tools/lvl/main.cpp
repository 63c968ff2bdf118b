// lvl: checks, shows, builds, draws and compares level files.

#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "Commands.h"
#include "Output.h"

int main(int argc, char** argv) {
  using namespace leveleditor::lvl;
  const std::vector<std::string> args(argv + 1, argv + argc);
  CommandOutput output;
  int status;
  try {
    status = RunLvl(args, output);
  } catch (const std::exception& error) {
    // Nothing should get here; if something does, say so briefly rather than abort.
    output.err += std::string("lvl: ") + error.what() + "\n";
    status = ExitTrouble;
  }

  std::string reason;
  if (!WriteAll(STDOUT_FILENO, output.out, reason)) {
    output.err += "lvl: cannot write to standard output: " + reason + "\n";
    status = ExitTrouble;
  }
  WriteAll(STDERR_FILENO, output.err, reason);  // nowhere left to report a failure
  return status;
}
