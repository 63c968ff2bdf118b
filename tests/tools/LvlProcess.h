#pragma once
// Running the real lvl executable in a scratch directory and capturing what it
// prints, for tests that look at it from the outside as a user would.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OtherUser.h"
#include "ScratchDirectory.h"
#include "Subprocess.h"
#include "TestLevel.h"

namespace leveleditor::lvltest {

using testsupport::Columns;
using testsupport::Rows;
using testsupport::ScratchDirectory;
using testsupport::TestLevel;

// Exit codes of the child when it could not become the program; lvl itself uses 0-2.
inline constexpr int ExitUserSwitchFailed = 125;
inline constexpr int ExitExecFailed = 127;

// What lvl printed, its exit status and how much of its input it took.
using LvlResult = testsupport::SubprocessResult;

// How long one run of lvl may take before it is killed and its test fails.
inline constexpr std::chrono::seconds LvlDeadline{60};

// The lvl executable under test.
std::filesystem::path LvlProgram();

// Runs `program` with `args` (after the program's name) in `directory` and waits
// for it, at most LvlDeadline. Standard input is a pipe that delivers `input`
// (see RunSubprocess). With `user` set, the program runs as that user and group
// instead of the test's.
LvlResult RunLvl(const std::vector<std::string>& args, const std::filesystem::path& directory,
                 const std::string& input = "", std::optional<uid_t> user = std::nullopt,
                 const std::filesystem::path& program = LvlProgram());

using testsupport::NobodyUser;

// Who runs lvl where permission bits must stop it: the test's own user, or, since
// root passes every permission check, "nobody" running a copy of lvl in `scratch`
// (which nobody may enter, wherever the build tree lies).
struct UnprivilegedLvl {
  std::optional<uid_t> user;
  std::filesystem::path program;
};
UnprivilegedLvl PrepareUnprivilegedLvl(const ScratchDirectory& scratch);

}  // namespace leveleditor::lvltest
