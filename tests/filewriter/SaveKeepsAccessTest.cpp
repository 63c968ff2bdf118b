// A write never changes who may read or write the file: owner, group, mode bits,
// ACL and the other extended attributes come through every write unchanged, on a
// real file system, whoever writes. The files hold a level's bytes. Where the saver can give a new file all of
// that, the file is replaced atomically (a new inode); where not, or where the
// file has more than one name, it is written in place (the same inode).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FaultInjection.h"
#include "FileContents.h"
#include "LevelBytes.h"
#include "ScratchDirectory.h"
#include "ShellCommand.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::Gold;
using testing::LevelBytes;
using testing::WriteFailsWith;
using testing::WriteSucceeds;
using testsupport::As;
using testsupport::Entries;
using testsupport::InodeOf;
using testsupport::NobodyGroup;
using testsupport::NobodyUser;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::ScratchDirectory;
using testsupport::WorkingDirectory;
using Bytes = std::vector<std::uint8_t>;

constexpr uid_t Stranger = 1234;  // a user with no entry and no files of its own
constexpr gid_t Users = 100;
constexpr gid_t Staff = 50;

// What decides who may read or write a file.
struct Access {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::map<std::string, std::string> attributes;  // the ACL among them
  bool operator==(const Access&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Access& a) {
    os << a.owner << ":" << a.group << " " << std::oct << a.mode << std::dec;
    for (const auto& [name, value] : a.attributes) os << " " << name << "(" << value.size() << " bytes)";
    return os;
  }
};

Access AccessOf(const std::string& path) {
  Access access;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    ADD_FAILURE() << "lstat " << path << ": " << std::strerror(errno);
    return access;
  }
  access.owner = info.st_uid;
  access.group = info.st_gid;
  access.mode = info.st_mode & 07777;
  char names[4096];
  const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
  for (const char* name = names; length > 0 && name < names + length; name += std::strlen(name) + 1) {
    char value[4096];
    const ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
    if (size >= 0) access.attributes[name] = std::string(value, static_cast<std::size_t>(size));
  }
  return access;
}

void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Whether nobody may open the file for reading: the access check the ACL rows
// are about, made by the kernel itself.
bool NobodyMayRead(const std::string& path) {
  return RunInChild(As::Nobody, [&] { return access(path.c_str(), R_OK) == 0 ? "" : "no"; }).empty();
}

enum class Road { Atomic, InPlace };

struct AccessCase {
  const char* what;
  // Prepares "dir" (made 0777 beforehand) and "dir/level.lvl" (holding the old level).
  void (*prepare)();
  bool savedByNobody;
  Road road;
  mode_t modeAfter = 0;  // 0: the mode before the save
  friend void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.what; }
};

class SaveKeepsAccess : public ::testing::TestWithParam<AccessCase>, protected testing::EditedLevelInScratch {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "other users' files and saving as nobody need root";
    if (!testsupport::RunsQuietly("command -v setfacl")) GTEST_SKIP() << "setfacl (Debian acl) is not installed";
  }
};

TEST_P(SaveKeepsAccess, OwnerGroupModeAclAndAttributesStay) {
  const AccessCase& c = GetParam();
  ASSERT_EQ(mkdir("dir", 0777), 0);
  ASSERT_EQ(chmod("dir", 0777), 0);
  testsupport::WriteFile("dir/level.lvl", old);
  c.prepare();
  Access before = AccessOf("dir/level.lvl");
  const bool nobodyReadBefore = NobodyMayRead("dir/level.lvl");
  const ino_t inode = InodeOf("dir/level.lvl");
  const auto entries = Entries("dir");

  EXPECT_EQ(RunInChild(c.savedByNobody ? As::Nobody : As::Self, [&] { return WriteSucceeds("dir/level.lvl", edited); }),
            "");

  EXPECT_EQ(ReadFile("dir/level.lvl"), edited);
  if (c.modeAfter != 0) before.mode = c.modeAfter;
  EXPECT_EQ(AccessOf("dir/level.lvl"), before);
  EXPECT_EQ(NobodyMayRead("dir/level.lvl"), nobodyReadBefore);
  EXPECT_EQ(InodeOf("dir/level.lvl") == inode, c.road == Road::InPlace) << "the other road was taken";
  EXPECT_EQ(Entries("dir"), entries);
  for (const std::string& name : entries) {
    if (InodeOf("dir/" + name) == InodeOf("dir/level.lvl")) {
      EXPECT_EQ(ReadFile("dir/" + name), edited) << name;
    }
  }
}

// Kept as a table, each row with its setting up.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveKeepsAccess,
    ::testing::Values(
        AccessCase{"0644 with an ACL entry denying nobody, saved by its owner",
                   [] {
                     ASSERT_EQ(chmod("dir/level.lvl", 0644), 0);
                     Run("setfacl -m u:nobody:--- dir/level.lvl");
                   },
                   false, Road::Atomic},
        AccessCase{"root:users 0640 granting nobody rw- through a mask",
                   [] {
                     ASSERT_EQ(chown("dir/level.lvl", 0, Users), 0);
                     Run("setfacl -m u:nobody:rw-,m::rw- dir/level.lvl && chmod g-w dir/level.lvl");
                   },
                   false, Road::Atomic},
        AccessCase{"0600 without an ACL in a directory whose default ACL grants nobody",
                   [] {
                     ASSERT_EQ(chmod("dir/level.lvl", 0600), 0);
                     Run("setfacl -d -m u:nobody:rw- dir");
                   },
                   false, Road::Atomic},
        AccessCase{"1234:50 0600 granting nobody rw-, saved by nobody",
                   [] {
                     ASSERT_EQ(chown("dir/level.lvl", Stranger, Staff), 0);
                     ASSERT_EQ(chmod("dir/level.lvl", 0600), 0);
                     Run("setfacl -m u:nobody:rw- dir/level.lvl");
                   },
                   true, Road::InPlace},
        AccessCase{"nobody's own 0640 level in a set-group-ID directory of group users",
                   [] {
                     ASSERT_EQ(chown("dir", 0, Users), 0);
                     ASSERT_EQ(chmod("dir", 02777), 0);
                     ASSERT_EQ(chown("dir/level.lvl", NobodyUser, NobodyGroup), 0);
                     ASSERT_EQ(chmod("dir/level.lvl", 0640), 0);
                   },
                   true, Road::Atomic},
        AccessCase{"nobody's own level with an ACL and a user attribute, saved by nobody",
                   [] {
                     ASSERT_EQ(chown("dir/level.lvl", NobodyUser, NobodyGroup), 0);
                     Run("setfacl -m u:1234:r-- dir/level.lvl");
                     ASSERT_EQ(setxattr("dir/level.lvl", "user.author", "Ada", 3, 0), 0);
                   },
                   true, Road::Atomic},
        AccessCase{"1234:100 4777 saved by nobody: set-user-ID cleared by the write, as the kernel does",
                   [] {
                     ASSERT_EQ(chown("dir/level.lvl", Stranger, Users), 0);
                     ASSERT_EQ(chmod("dir/level.lvl", 04777), 0);
                   },
                   true, Road::InPlace, 0777},
        AccessCase{"1234:100 0666 in a 0777 directory, saved by nobody",
                   [] {
                     ASSERT_EQ(chown("dir/level.lvl", Stranger, Users), 0);
                     ASSERT_EQ(chmod("dir/level.lvl", 0666), 0);
                   },
                   true, Road::InPlace},
        AccessCase{"nobody's 0640 level with a user attribute, saved by root",
                   [] {
                     ASSERT_EQ(chown("dir/level.lvl", NobodyUser, NobodyGroup), 0);
                     ASSERT_EQ(chmod("dir/level.lvl", 0640), 0);
                     ASSERT_EQ(setxattr("dir/level.lvl", "user.comment", "hard", 4, 0), 0);
                   },
                   false, Road::Atomic},
        AccessCase{"a file with a second hard link: both names see the new level",
                   [] { ASSERT_EQ(link("dir/level.lvl", "dir/other-name.lvl"), 0); }, false, Road::InPlace},
        AccessCase{"nobody's own 06750 level with a second name, saved by nobody: set-ID bits given back",
                   [] {
                     ASSERT_EQ(chown("dir/level.lvl", NobodyUser, NobodyGroup), 0);
                     ASSERT_EQ(chmod("dir/level.lvl", 06750), 0);
                     ASSERT_EQ(link("dir/level.lvl", "dir/other-name.lvl"), 0);
                   },
                   true, Road::InPlace},
        AccessCase{"root's 04755 level with file capabilities and a second name, saved by root",
                   [] {
                     ASSERT_EQ(chmod("dir/level.lvl", 04755), 0);
                     Run("setcap cap_net_raw+ep dir/level.lvl");
                     ASSERT_EQ(link("dir/level.lvl", "dir/other-name.lvl"), 0);
                   },
                   false, Road::InPlace}),
    [](const auto& info) { return "row" + std::to_string(info.index); });
// clang-format on

// Where the new file cannot be given the old owner after all (a container without
// the right to change owners), the save goes in place rather than change it.
TEST(SaveKeepsAccessLate, OwnerRefusedToTheNewFileGoesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's level needs root to set up";
  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
  testsupport::WriteFile("Level001.lvl", LevelBytes());
  ASSERT_EQ(chown("Level001.lvl", NobodyUser, NobodyGroup), 0);
  ASSERT_EQ(chmod("Level001.lvl", 0640), 0);
  const ino_t inode = InodeOf("Level001.lvl");
  const Bytes edited = LevelBytes({{5, 2, Gold}});
  testing::Counts() = {};
  {
    testing::ArmedFault armed({testing::FaultAt::Fchown, EPERM, 0});
    EXPECT_EQ(WriteSucceeds("Level001.lvl", edited), "");
  }
  EXPECT_EQ(testing::Counts().fchown, 1);
  EXPECT_EQ(InodeOf("Level001.lvl"), inode);
  const Access after = AccessOf("Level001.lvl");
  EXPECT_EQ(after.owner, NobodyUser);
  EXPECT_EQ(after.group, NobodyGroup);
  EXPECT_EQ(after.mode, 0640u);
  EXPECT_EQ(ReadFile("Level001.lvl"), edited);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"Level001.lvl"});
}

// An in-place write that stops part-way is undone, and fails with the write's
// errno; what the kernel took away at the write is given back too: the owner's
// set-user-ID bit, and as root the file's capabilities.
TEST(SaveKeepsAccessLate, UndoneInPlaceWriteGivesBackPrivileges) {
  const bool root = geteuid() == 0;
  if (root && !testsupport::RunsQuietly("command -v setcap")) GTEST_SKIP() << "setcap (Debian libcap2-bin) is missing";
  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
  const Bytes old = LevelBytes();
  testsupport::WriteFile("Level001.lvl", old);
  ASSERT_EQ(chmod("Level001.lvl", 04755), 0);
  if (root) leveleditor::Run("setcap cap_net_raw+ep Level001.lvl");
  ASSERT_EQ(link("Level001.lvl", "second-name.lvl"), 0);  // the in-place road
  const Access before = AccessOf("Level001.lvl");
  {
    testing::ArmedFault armed({testing::FaultAt::Write, ENOSPC, 4096, 1});
    EXPECT_EQ(WriteFailsWith("Level001.lvl", LevelBytes({{5, 2, Gold}}), {ENOSPC}), "");
  }
  EXPECT_EQ(ReadFile("Level001.lvl"), old);
  EXPECT_EQ(AccessOf("Level001.lvl"), before);
}

// A new file gets what any new file gets in its directory, exactly what `touch`
// gives one beside it: the umask, or the directory's default ACL where it has
// one, never a mode set afterwards (which would rewrite that ACL's mask and its
// entry for others). On the unnamed file's road, on the temporary name's road
// (no unnamed files), and through bindfs, which makes no unnamed files.
struct NewFileCase {
  const char* what;
  const char* defaultAcl;  // given to the directory with setfacl -d -m; null: none
  mode_t umask;
  bool unnamedRefused;  // the unnamed files refused by an injected EOPNOTSUPP
  bool bindfs;          // saved through a bindfs mount of the directory
  friend void PrintTo(const NewFileCase& c, std::ostream* os) { *os << c.what; }
};

class NewLevel : public ::testing::TestWithParam<NewFileCase>, protected testing::EditedLevelInScratch {};

TEST_P(NewLevel, GetsWhatTouchGives) {
  const NewFileCase& c = GetParam();
  if ((c.defaultAcl != nullptr || c.bindfs) && geteuid() != 0) GTEST_SKIP() << "ACLs and bindfs mounts need root";
  if (c.defaultAcl != nullptr && !testsupport::RunsQuietly("command -v setfacl")) {
    GTEST_SKIP() << "setfacl (Debian acl) is not installed";
  }
  ASSERT_EQ(mkdir("dir", 0777), 0);
  ASSERT_EQ(chmod("dir", 0777), 0);
  if (c.defaultAcl != nullptr) leveleditor::Run(std::string("setfacl -d -m ") + c.defaultAcl + " dir");
  std::string base = "dir";
  struct Unmount {
    bool mounted = false;
    ~Unmount() {
      if (mounted) testsupport::RunsQuietly("umount mnt");
    }
  } unmount;
  if (c.bindfs) {
    if (!testsupport::RunsQuietly("command -v bindfs")) GTEST_SKIP() << "bindfs is not installed";
    ASSERT_EQ(mkdir("mnt", 0755), 0);
    if (!testsupport::RunsQuietly("bindfs dir mnt")) GTEST_SKIP() << "bindfs cannot mount here";
    unmount.mounted = true;
    base = "mnt";
  }

  const mode_t umaskBefore = umask(c.umask);
  const bool touched = testsupport::RunsQuietly("touch " + base + "/touched.lvl");
  std::string saved;
  {
    testing::ArmedFault armed({c.unnamedRefused ? testing::FaultAt::TmpFile : testing::FaultAt::Write, EOPNOTSUPP, 0,
                               c.unnamedRefused ? -1 : 0});
    saved = WriteSucceeds(base + "/saved.lvl", edited);
  }
  umask(umaskBefore);
  ASSERT_TRUE(touched);
  EXPECT_EQ(saved, "");
  EXPECT_EQ(ReadFile("dir/saved.lvl"), edited);
  EXPECT_EQ(AccessOf("dir/saved.lvl"), AccessOf("dir/touched.lvl"));
  if (geteuid() == 0) {
    EXPECT_EQ(NobodyMayRead("dir/saved.lvl"), NobodyMayRead("dir/touched.lvl"));
  }
  EXPECT_EQ(Entries("dir"), (std::vector<std::string>{"saved.lvl", "touched.lvl"}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, NewLevel,
    ::testing::Values(
        NewFileCase{"umask 022", nullptr, 022, false, false},
        NewFileCase{"umask 077, no unnamed files", nullptr, 077, true, false},
        NewFileCase{"a default ACL keeping others out", "u::rw-,g::r--,o::---,u:nobody:r--", 022, false, false},
        NewFileCase{"a default ACL keeping others out, no unnamed files", "u::rw-,g::r--,o::---,u:nobody:r--", 022,
                    true, false},
        NewFileCase{"a default ACL granting nobody, umask 077, no unnamed files", "u::rw-,g::---,o::---,u:nobody:rw-",
                    077, true, false},
        NewFileCase{"bindfs, umask 027", nullptr, 027, false, true},
        NewFileCase{"bindfs, a default ACL keeping others out", "u::rw-,g::r--,o::---,u:nobody:r--", 022, false,
                    true}),
    [](const auto& info) { return "row" + std::to_string(info.index); });
// clang-format on

}  // namespace
}  // namespace leveleditor
