/*
 * Runs lvl in a child process and returns its output and exit status. RunLvl builds the argument
 * array and directory name before the child starts; the child then enters the directory, switches
 * user if asked and executes the program. PrepareUnprivilegedLvl picks the user and program to
 * pass to it.
 */
#include "LvlProcess.h"

#include <unistd.h>

#include <cstring>

#ifndef LVL_BINARY
#error "LVL_BINARY must name the lvl executable under test"
#endif

namespace leveleditor::lvltest {
namespace fs = std::filesystem;

namespace {

// In the child before exec: only async-signal-safe calls.
[[noreturn]] void ChildFail(int status, const char* message) {
  (void)!::write(STDERR_FILENO, message, std::strlen(message));
  ::_exit(status);
}

}  // namespace

fs::path LvlProgram() { return LVL_BINARY; }

LvlResult RunLvl(const std::vector<std::string>& args, const std::filesystem::path& directory, const std::string& input,
                 std::optional<uid_t> user, const std::filesystem::path& program) {
  // argv points into these strings, so the vector must be complete before the pointers are taken.
  std::vector<std::string> argStrings{program.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string directoryName = directory.string();

  return testsupport::RunSubprocess(
      [&] {
        // Entered before the user switch, so with the test's own rights; a relative program path
        // resolves from here.
        if (!directoryName.empty() && ::chdir(directoryName.c_str()) != 0) {
          ChildFail(ExitExecFailed, "cannot enter directory\n");
        }
        if (user && !testsupport::BecomeUser(*user, *user)) ChildFail(ExitUserSwitchFailed, "cannot switch user\n");
        ::execv(argv[0], argv.data());
        // Reached only if execv fails, since success does not return.
        ChildFail(ExitExecFailed, "cannot execute lvl\n");
      },
      input, LvlDeadline);
}

// As root, call this once per scratch directory: copy_file throws if the copy already exists.
UnprivilegedLvl PrepareUnprivilegedLvl(const ScratchDirectory& scratch) {
  if (::geteuid() != 0) return {std::nullopt, LvlProgram()};
  const std::filesystem::path copy = scratch / "lvl";
  std::filesystem::copy_file(LvlProgram(), copy);
  return {NobodyUser, copy};
}

}  // namespace leveleditor::lvltest
