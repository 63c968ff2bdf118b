#pragma once
// The inputs named on lvl's command line: a file, or "-" for standard input, read
// through the level file reader's bounded read.

#include <cstddef>
#include <string>
#include <string_view>

#include "LevelReader.h"

namespace leveleditor::lvl {

// The name that stands for standard input or output on the command line.
inline constexpr std::string_view StandardStreamName = "-";

// "cannot open" or "cannot read": the step of reading an input that failed.
constexpr std::string_view ReadStepName(bool openFailed) { return openFailed ? "cannot open" : "cannot read"; }

// The system's reason for a failed open or read. An open that would have had to
// wait (EWOULDBLOCK: the file's owner holds a lease on it, and lvl never waits for
// one) says so.
std::string ReadFailureReason(int errnum, bool openFailed);

// Reads the input called `operand` until its end or until `limit` bytes have
// arrived. Pipes and devices are read too: lvl is a tool for streams. A caller that
// must tell "exactly n bytes" from "more than n" asks for n + 1.
BoundedInput ReadOperand(std::string_view operand, std::size_t limit);

}  // namespace leveleditor::lvl
