#include "Operand.h"

#include <unistd.h>

#include <string>

namespace leveleditor::lvl {

BoundedInput ReadOperand(std::string_view operand, std::size_t limit) {
  if (operand == StandardStreamName) return ReadAtMostFromDescriptor(STDIN_FILENO, limit);
  return ReadAtMost(std::string(operand), limit, InputKinds::AnyFile);
}

}  // namespace leveleditor::lvl
