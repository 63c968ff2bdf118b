#pragma once
// Runs part of a test in a child process: as the user nobody, whom permission bits
// stop, and under a watchdog, so that a save that blocks fails the test instead of
// hanging it.

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "OtherUser.h"

namespace leveleditor::testsupport {

enum class As { Self, Nobody };

// Runs `body` in a forked child (RunSubprocess), as `who`, and returns what it
// returns: "" on success, else a description of what went wrong (also when the
// child is still running after the watchdog's seconds, or dies). What the child
// prints on its standard error goes to the test's. `As::Nobody` needs root.
std::string RunInChild(As who, const std::function<std::string()>& body, unsigned watchdogSeconds = 20);

// As nobody where the test runs as root, else as the user running the tests.
inline As NobodyIfRoot() { return ::geteuid() == 0 ? As::Nobody : As::Self; }

}  // namespace leveleditor::testsupport
