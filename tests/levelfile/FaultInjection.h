#pragma once
// Makes the level writer's system calls fail on demand. Nothing fails unless a test
// arms a fault; the fault is cleared when the Armed object goes out of scope.

#include <cstddef>

namespace leveleditor::testing {

enum class FaultAt { Write, Fsync, Rename };

struct Fault {
  FaultAt at = FaultAt::Write;
  int errnum = 0;
  // For writes: how many bytes succeed before the fault strikes.
  std::size_t bytesBefore = 0;
  // How many calls fail before the fault clears; negative: every call.
  int times = -1;
};

class ArmedFault {
 public:
  explicit ArmedFault(Fault fault);
  ~ArmedFault();
  ArmedFault(const ArmedFault&) = delete;
  ArmedFault& operator=(const ArmedFault&) = delete;
};

}  // namespace leveleditor::testing
