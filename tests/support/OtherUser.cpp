#include "OtherUser.h"

#include <grp.h>
#include <unistd.h>

namespace leveleditor::testsupport {

bool BecomeUser(uid_t user, gid_t group) noexcept {
  // Groups first: once the user is switched, no group may be changed any more.
  return ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0;
}

}  // namespace leveleditor::testsupport
