#pragma once
// Running part of a test or a child program as another user, whom permission bits
// stop where the tests run as root (who passes every permission check).

#include <sys/types.h>

namespace leveleditor::testsupport {

// The user and group that own nothing here.
inline constexpr uid_t NobodyUser = 65534;
inline constexpr gid_t NobodyGroup = 65534;

// Makes the calling process `user` and `group`, without supplementary groups.
// Meant for a forked child before it runs what is tested: only async-signal-safe
// calls. False when a step failed (only root may switch), the process then being
// partly switched and fit only to exit.
bool BecomeUser(uid_t user = NobodyUser, gid_t group = NobodyGroup) noexcept;

}  // namespace leveleditor::testsupport
