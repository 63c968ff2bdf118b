#include "Operand.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace leveleditor::lvl {

BoundedInput ReadOperand(std::string_view operand, std::size_t limit) {
  if (operand == StandardStreamName) return ReadAtMostFromDescriptor(STDIN_FILENO, limit);
  return ReadAtMost(std::string(operand), limit, InputKinds::AnyFile);
}

std::string ReadFailureReason(int errnum, bool openFailed) {
  std::string reason = std::strerror(errnum);
  if (openFailed && errnum == EWOULDBLOCK) reason += " (another program holds a lease on it)";
  return reason;
}

}  // namespace leveleditor::lvl
