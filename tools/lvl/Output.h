#pragma once
// What a command prints, gathered while it runs and written when it is done.

#include <string>
#include <string_view>

namespace leveleditor::lvl {

struct CommandOutput {
  std::string out;  // for standard output: the result
  std::string err;  // for standard error: faults and reasons, one line each
};

// Writes all of `bytes` to the descriptor. On failure returns false and sets
// `reason` ("No space left on device").
bool WriteAll(int fd, std::string_view bytes, std::string& reason);

}  // namespace leveleditor::lvl
