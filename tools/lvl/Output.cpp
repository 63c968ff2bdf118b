#include "Output.h"

#include <cstring>

#include "SystemCalls.h"

namespace leveleditor::lvl {

bool WriteAll(int fd, std::string_view bytes, std::string& reason) {
  if (const int errnum = WriteFully(fd, bytes)) {
    reason = std::strerror(errnum);
    return false;
  }
  return true;
}

}  // namespace leveleditor::lvl
