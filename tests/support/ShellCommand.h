#pragma once
// Running a fixed command of a test's own (mount, setfacl, chattr) through the shell.

#include <string>

namespace leveleditor::testsupport {

// Whether `command` succeeded; its output and errors are thrown away, so that a
// command that is missing or not allowed here only makes the caller skip.
bool RunsQuietly(const std::string& command);

}  // namespace leveleditor::testsupport
