/*
 * Runs a function in a subprocess that sends its result back over standard output, and adds a note
 * to that text when the child hung or failed, so an empty string means success.
 */
#include "ChildProcess.h"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <iostream>

#include "Subprocess.h"

namespace leveleditor::testsupport {

std::string RunInChild(As who, const std::function<std::string()>& body, unsigned watchdogSeconds) {
  const testsupport::SubprocessResult child = testsupport::RunSubprocess(
      [&] {
        std::string result;
        // The body runs only once the change of user has succeeded, never by mistake with the
        // rights of the test itself.
        if (who == As::Nobody && !testsupport::BecomeUser()) {
          result = "cannot become nobody";
        } else {
          try {
            result = body();
          } catch (const std::exception& error) {
            result = std::string("exception: ") + error.what();
          }
        }
        (void)!::write(STDOUT_FILENO, result.data(), result.size());
      },
      "", std::chrono::seconds(watchdogSeconds));
  // What the child printed on its standard error, as if it had printed it itself.
  std::cerr << child.err;
  // Checked before the status, so that a child the watchdog stopped is reported as hung.
  if (child.timedOut) return child.out + " (hung: stopped by the watchdog)";
  if (child.status != 0) return child.out + " (child did not exit cleanly)";
  return child.out;
}

}  // namespace leveleditor::testsupport
