#pragma once
// A save's outcome as a string that names what went wrong, "" when it is the one
// expected, so that it can also travel out of a child process.

#include <string>

#include "IoError.h"
#include "SaveLevel.h"

namespace leveleditor::testing {

// "" when saving under `name` fails with `number` and `text`.
inline std::string SaveFailsWith(const std::string& name, int number, const std::string& text) {
  try {
    SaveLevel(name);
  } catch (const EInOutError& error) {
    if (error.ErrorCode() == number && error.what() == text) return "";
    return "failed with " + std::to_string(error.ErrorCode()) + " \"" + error.what() + "\"";
  }
  return "did not fail";
}

// "" when saving under `name` succeeds.
inline std::string SaveSucceeds(const std::string& name) {
  try {
    SaveLevel(name);
  } catch (const EInOutError& error) {
    return std::string("failed: ") + error.what();
  }
  return "";
}

}  // namespace leveleditor::testing
