// Writes attempted as an attacker or a user with unusual files would: planted
// links, files that are not regular, other users' files, a nearly full disk,
// read-only files, odd names. Each must refuse with the errno it names, or
// succeed, without losing the old bytes, without writing where it should not, and
// without showing the new bytes early. The files hold a level's bytes.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "FaultInjection.h"
#include "FileContents.h"
#include "LevelBytes.h"
#include "ScratchDirectory.h"
#include "WriteFile.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::ArmedFault;
using testing::Fault;
using testing::FaultAt;
using testing::Gold;
using testing::LevelBytes;
using testing::Snake;
using testing::Watch;
using testing::WriteFailsWith;
using testing::WriteSucceeds;
using testsupport::As;
using testsupport::Entries;
using testsupport::NobodyGroup;
using testsupport::NobodyIfRoot;
using testsupport::NobodyUser;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::ScratchDirectory;
using testsupport::StatOf;
using testsupport::WorkingDirectory;
using Bytes = std::vector<std::uint8_t>;

bool IsRoot() { return geteuid() == 0; }

class AdversarialSaveTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
  const Bytes old = LevelBytes();                                  // what the files the tests prepare hold
  const Bytes edited = LevelBytes({{5, 2, Gold}, {6, 2, Snake}});  // what a write writes
};

// Row 1. A link planted in a sticky directory that everyone may write steers a
// save only if its owner is the saver or the directory's owner; the kernel's own
// switch for this (fs.protected_symlinks) is off on the machines this was found on.
TEST_F(AdversarialSaveTest, PlantedLinkInSharedStickyDirectoryIsNotFollowed) {
  if (!IsRoot()) GTEST_SKIP() << "planting another user's link needs root";
  std::ifstream sysctl("/proc/sys/fs/protected_symlinks");
  int kernelRule = -1;
  sysctl >> kernelRule;
  RecordProperty("protected_symlinks", kernelRule);

  ASSERT_EQ(mkdir("shared", 0777), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  testsupport::WriteFile("victim", old);
  ASSERT_EQ(chmod("victim", 0600), 0);
  const struct {
    const char* what;
    const char* link;
    const char* to;
    uid_t linkOwner;
    uid_t directoryOwner;
    bool followed;
  } cases[] = {
      {"another user's link to the saver's file", "shared/s.lvl", "../victim", NobodyUser, 0, false},
      {"another user's dangling link", "shared/d.lvl", "../created", NobodyUser, 0, false},
      {"another user's link to a directory on the way", "shared/sub", "../elsewhere", NobodyUser, 0, false},
      {"the saver's own link", "shared/own.lvl", "../victim", 0, 0, true},
      {"a link of the directory's owner", "shared/host.lvl", "../victim", NobodyUser, NobodyUser, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chown("shared", c.directoryOwner, c.directoryOwner), 0);
    ASSERT_EQ(symlink(c.to, c.link), 0);
    ASSERT_EQ(lchown(c.link, c.linkOwner, c.linkOwner), 0);
    std::string path = c.link;
    if (!path.ends_with(".lvl")) path += "/Level001.lvl";
    if (c.followed) {
      EXPECT_EQ(WriteSucceeds(path, edited), "");
      EXPECT_EQ(ReadFile("victim"), edited);
      testsupport::WriteFile("victim", old);
    } else {
      EXPECT_EQ(WriteFailsWith(path, edited, {EACCES}), "");
      EXPECT_EQ(ReadFile("victim"), old);
      EXPECT_EQ(access("created", F_OK), -1) << "the dangling link's target was created";
      EXPECT_EQ(Entries("elsewhere"), std::vector<std::string>{});
    }
    EXPECT_TRUE(S_ISLNK(StatOf(c.link).st_mode)) << "the link itself was replaced";
  }
}

// The same rule holds where the saver's own link, outside the sticky directory,
// leads to another user's link in it: every link of a chain is checked, at the end
// of the path and in its directory part alike.
TEST_F(AdversarialSaveTest, ChainThroughAPlantedLinkIsNotFollowed) {
  if (!IsRoot()) GTEST_SKIP() << "planting another user's link needs root";
  ASSERT_EQ(mkdir("shared", 0777), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(mkdir("mine", 0755), 0);
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  testsupport::WriteFile("victim", old);
  ASSERT_EQ(chmod("victim", 0600), 0);
  const auto plant = [](const char* to, const char* link, uid_t owner) {
    ASSERT_EQ(symlink(to, link), 0);
    ASSERT_EQ(lchown(link, owner, owner), 0);
  };
  plant("../victim", "shared/s.lvl", NobodyUser);
  plant("../created", "shared/d.lvl", NobodyUser);
  plant("../elsewhere", "shared/sub", NobodyUser);
  plant("../victim", "shared/own.lvl", 0);
  plant("../shared/s.lvl", "mine/file.lvl", 0);
  plant("../shared/d.lvl", "mine/dangling.lvl", 0);
  plant("../shared/sub", "mine/dir", 0);
  plant("/proc/self/cwd/shared/s.lvl", "mine/absolute.lvl", 0);
  plant("../shared/own.lvl", "mine/fine.lvl", 0);

  for (const char* path : {"mine/file.lvl", "mine/dangling.lvl", "mine/dir/Level001.lvl", "mine/absolute.lvl"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(WriteFailsWith(path, edited, {EACCES}), "");
  }
  EXPECT_EQ(ReadFile("victim"), old);
  EXPECT_EQ(access("created", F_OK), -1) << "the dangling link's target was created";
  EXPECT_EQ(Entries("elsewhere"), std::vector<std::string>{});

  EXPECT_EQ(WriteSucceeds("mine/fine.lvl", edited), "") << "a chain of the saver's own links";
  EXPECT_EQ(ReadFile("victim"), edited);
  for (const char* link : {"shared/s.lvl", "shared/own.lvl", "mine/file.lvl", "mine/fine.lvl"}) {
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode)) << link << " itself was replaced";
  }
}

// Sets a switch of the kernel under /proc/sys for the length of a test and puts
// back what it was.
class KernelSwitch {
 public:
  KernelSwitch(std::string path, int value) : path_(std::move(path)) {
    std::ifstream before(path_);
    if (!(before >> previous_)) return;
    std::ofstream(path_) << value;
    int now = -1;
    std::ifstream after(path_);
    set_ = (after >> now) && now == value;
  }
  ~KernelSwitch() {
    if (set_) std::ofstream(path_) << previous_;
  }
  KernelSwitch(const KernelSwitch&) = delete;
  KernelSwitch& operator=(const KernelSwitch&) = delete;
  bool Set() const { return set_; }

 private:
  std::string path_;
  int previous_ = -1;
  bool set_ = false;
};

// A regular file planted in a sticky directory that everyone may write: the rule
// of the kernel's protected_regular (the file belongs to the saver or to the
// directory's owner, else it is refused) holds whether that switch is on or off,
// also for root, on every road; elsewhere such a file is saved as before.
struct PlantedFileCase {
  const char* what;
  bool byNobody;  // who saves: nobody, else root
  uid_t fileOwner;
  uid_t directoryOwner;
  mode_t directoryMode;
  bool saved;
  friend void PrintTo(const PlantedFileCase& c, std::ostream* os) { *os << c.what; }
};

constexpr uid_t ThirdUser = 65533;  // neither root nor nobody

class PlantedFile : public AdversarialSaveTest,
                    public ::testing::WithParamInterface<std::tuple<PlantedFileCase, int>> {};

TEST_P(PlantedFile, InSharedStickyDirectoryIsRefused) {
  const PlantedFileCase& c = std::get<0>(GetParam());
  const int kernelRule = std::get<1>(GetParam());
  if (!IsRoot()) GTEST_SKIP() << "planting another user's file needs root";
  const KernelSwitch protectedRegular("/proc/sys/fs/protected_regular", kernelRule);
  if (!protectedRegular.Set()) GTEST_SKIP() << "cannot set fs.protected_regular here";
  ASSERT_EQ(mkdir("shared", 0777), 0);
  ASSERT_EQ(chmod("shared", c.directoryMode), 0);
  ASSERT_EQ(chown("shared", c.directoryOwner, c.directoryOwner), 0);
  testsupport::WriteFile("shared/Level001.lvl", old);
  ASSERT_EQ(chown("shared/Level001.lvl", c.fileOwner, c.fileOwner), 0);
  ASSERT_EQ(chmod("shared/Level001.lvl", 0666), 0);
  const struct stat before = StatOf("shared/Level001.lvl");

  const auto save = [&] {
    return c.saved ? WriteSucceeds("shared/Level001.lvl", edited)
                   : WriteFailsWith("shared/Level001.lvl", edited, {EACCES});
  };
  EXPECT_EQ(c.byNobody ? RunInChild(As::Nobody, save) : save(), "");
  EXPECT_EQ(ReadFile("shared/Level001.lvl"), c.saved ? edited : old);
  const struct stat after = StatOf("shared/Level001.lvl");
  EXPECT_EQ(after.st_uid, c.fileOwner);
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (!c.saved) {
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  EXPECT_EQ(Entries("shared"), std::vector<std::string>{"Level001.lvl"});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlantedFile,
    ::testing::Combine(::testing::Values(PlantedFileCase{"nobody's file in root's shared directory, root saves", false,
                                                         NobodyUser, 0, 01777, false},
                                         PlantedFileCase{"a third user's file in root's shared directory, nobody saves",
                                                         true, ThirdUser, 0, 01777, false},
                                         PlantedFileCase{"nobody's file in nobody's shared directory, root saves",
                                                         false, NobodyUser, NobodyUser, 01777, true},
                                         PlantedFileCase{"root's file in root's shared directory, nobody saves", true,
                                                         0, 0, 01777, true},
                                         PlantedFileCase{"nobody's own file in root's shared directory, nobody saves",
                                                         true, NobodyUser, 0, 01777, true},
                                         PlantedFileCase{"nobody's file in a directory that is not sticky, root saves",
                                                         false, NobodyUser, 0, 0777, true},
                                         PlantedFileCase{
                                             "nobody's file in a sticky directory only its group may write, root saves",
                                             false, NobodyUser, 0, 01775, true}),
                       ::testing::Values(0, 1)),
    [](const auto& info) {
      return "case" + std::to_string(info.index / 2) + "_protected_regular" + std::to_string(std::get<1>(info.param));
    });

// The saver's own link that names no file yet: its target is created, as opening
// it for writing would.
TEST_F(AdversarialSaveTest, OwnDanglingLinkCreatesItsTarget) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  ASSERT_EQ(symlink("real/new.lvl", "link.lvl"), 0);
  EXPECT_EQ(WriteSucceeds("link.lvl", edited), "");
  EXPECT_EQ(ReadFile("real/new.lvl"), edited);
  EXPECT_TRUE(S_ISLNK(StatOf("link.lvl").st_mode));
  EXPECT_EQ(Entries("real"), std::vector<std::string>{"new.lvl"});
}

// Row 2. Until the new file is linked into the directory it has no name; when it
// gets one it already holds every byte and the old file's owner and mode, even
// under umask 000 in a directory that everyone may write.
struct PrivacyCase {
  const char* what;
  mode_t mode;
  bool theirs;          // the level belongs to nobody (root saving it)
  bool unnamedRefused;  // the file system cannot make unnamed files
  friend void PrintTo(const PrivacyCase& c, std::ostream* os) { *os << c.what; }
};

class NewBytesStayPrivate : public AdversarialSaveTest, public ::testing::WithParamInterface<PrivacyCase> {};

TEST_P(NewBytesStayPrivate, UntilTheyAreTheFile) {
  const PrivacyCase& c = GetParam();
  if (c.theirs && !IsRoot()) GTEST_SKIP() << "giving a level to another user needs root";
  ASSERT_EQ(mkdir("shared", 0777), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  testsupport::WriteFile("shared/secret.lvl", old);
  ASSERT_EQ(chmod("shared/secret.lvl", c.mode), 0);
  const uid_t owner = c.theirs ? NobodyUser : geteuid();
  if (c.theirs) {
    // Their directory too: a file of another user's in root's shared directory
    // would be refused (see PlantedFile).
    ASSERT_EQ(chown("shared", NobodyUser, NobodyGroup), 0);
    ASSERT_EQ(chown("shared/secret.lvl", NobodyUser, NobodyGroup), 0);
  }

  int looks = 0;
  Watch watch([&](int, int file) {
    ++looks;
    for (const std::string& name : Entries("shared")) {
      if (name == "secret.lvl") continue;
      // An unnamed file about to be linked in: nothing of it is visible yet.
      EXPECT_LT(file, 0) << name << " is visible before the new file is linked in";
      const struct stat info = StatOf("shared/" + name);
      EXPECT_EQ(info.st_mode & 07777, c.mode) << name << " is visible with another mode";
      EXPECT_EQ(info.st_uid, owner) << name << " is visible with another owner";
      EXPECT_EQ(ReadFile("shared/" + name), edited) << name << " is visible before it is complete";
    }
    if (file >= 0) {
      struct stat info {};
      ASSERT_EQ(fstat(file, &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.mode);
      EXPECT_EQ(info.st_uid, owner);
      EXPECT_EQ(info.st_size, static_cast<off_t>(edited.size()));
    }
  });
  const mode_t umaskBefore = umask(0);
  {
    ArmedFault armed({c.unnamedRefused ? FaultAt::TmpFile : FaultAt::Write, EOPNOTSUPP, 0, c.unnamedRefused ? -1 : 0});
    EXPECT_EQ(WriteSucceeds("shared/secret.lvl", edited), "");
  }
  umask(umaskBefore);
  EXPECT_GT(looks, 0) << "the new file never got a name";
  EXPECT_EQ(ReadFile("shared/secret.lvl"), edited);
  const struct stat info = StatOf("shared/secret.lvl");
  EXPECT_EQ(info.st_mode & 07777, c.mode);
  EXPECT_EQ(info.st_uid, owner);
  EXPECT_EQ(Entries("shared"), std::vector<std::string>{"secret.lvl"});
}

INSTANTIATE_TEST_SUITE_P(Rows, NewBytesStayPrivate,
                         ::testing::Values(PrivacyCase{"own 0600 level", 0600, false, false},
                                           PrivacyCase{"own 0644 level", 0644, false, false},
                                           PrivacyCase{"own 0600 level, no unnamed files", 0600, false, true},
                                           PrivacyCase{"nobody's 0640 level saved by root", 0640, true, false},
                                           PrivacyCase{"nobody's 0600 level, no unnamed files", 0600, true, true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Rows 3 and 4. Only regular files are replaced: a FIFO, a socket or a device node
// is refused as no regular file (EACCES), a directory with EISDIR, without being
// opened for writing, and each stays what it was; a FIFO never blocks the write,
// also where the directory refuses new files.
TEST_F(AdversarialSaveTest, OnlyRegularFilesAreReplaced) {
  ASSERT_EQ(mkdir("box", 0755), 0);
  ASSERT_EQ(mkfifo("box/fifo.lvl", 0666), 0);
  ASSERT_EQ(mkdir("box/dir.lvl", 0777), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "box/socket.lvl");
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Refusal {
    std::string path;
    WriteResult result;
  };
  std::vector<Refusal> refusals = {
      {"box/fifo.lvl", {EACCES, true}}, {"box/dir.lvl", {EISDIR, false}}, {"box/socket.lvl", {EACCES, true}}};
  if (IsRoot()) {
    // The same device as /dev/full, made here.
    ASSERT_EQ(mknod("box/full.lvl", S_IFCHR | 0666, makedev(1, 7)), 0);
    refusals.push_back({"box/full.lvl", {EACCES, true}});
  }
  const auto before = Entries("box");
  for (const bool lockedDirectory : {false, true}) {
    ASSERT_EQ(chmod("box", lockedDirectory ? 0555 : 0777), 0);
    for (const Refusal& refusal : refusals) {
      SCOPED_TRACE(refusal.path + (lockedDirectory ? " in a directory refusing new files" : ""));
      const struct stat was = StatOf(refusal.path);
      EXPECT_EQ(RunInChild(
                    NobodyIfRoot(), [&] { return WriteFailsWith(refusal.path, edited, refusal.result); }, 10),
                "");
      const struct stat now = StatOf(refusal.path);
      EXPECT_EQ(now.st_mode, was.st_mode);
      EXPECT_EQ(now.st_ino, was.st_ino);
      EXPECT_EQ(now.st_rdev, was.st_rdev);
    }
  }
  close(sock);
  EXPECT_EQ(Entries("box"), before);
}

// Row 6. In place, the room is reserved before any byte changes: a full disk fails
// the write (ENOSPC) and leaves the old file exactly as it was, holes and all.
TEST_F(AdversarialSaveTest, FullDiskFailsAnInPlaceSaveBeforeAnyByteChanges) {
  if (const std::string why = testsupport::MountSmallTmpfs(scratch / "full"); !why.empty()) GTEST_SKIP() << why;
  // A sparse level of zeros, then a filler that takes every free block.
  ASSERT_EQ(truncate("full/Level001.lvl", 0), -1);
  { std::ofstream create("full/Level001.lvl"); }
  ASSERT_EQ(truncate("full/Level001.lvl", static_cast<off_t>(edited.size())), 0);
  ASSERT_EQ(chmod("full/Level001.lvl", 0666), 0);
  {
    std::ofstream filler("full/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 8 && filler; ++i) filler << block << std::flush;
  }
  ASSERT_EQ(chmod("full", 0555), 0);
  EXPECT_EQ(RunInChild(As::Nobody, [&] { return WriteFailsWith("full/Level001.lvl", edited, {ENOSPC}); }), "");
  EXPECT_EQ(ReadFile("full/Level001.lvl"), Bytes(edited.size(), 0));
  EXPECT_EQ(StatOf("full/Level001.lvl").st_blocks, 0);
  EXPECT_EQ(umount("full"), 0);
}

struct ReserveCase {
  const char* what;
  int errnum;
  bool saved;
  friend void PrintTo(const ReserveCase& c, std::ostream* os) { *os << c.what; }
};

class InPlaceReserve : public AdversarialSaveTest, public ::testing::WithParamInterface<ReserveCase> {};

// The same through an injected failure of the reservation, for every user: a full
// disk fails the write with its errno and leaves the file alone; a file system
// without reservations is still written.
TEST_P(InPlaceReserve, DecidesBeforeAnyByteChanges) {
  const ReserveCase& c = GetParam();
  ASSERT_EQ(mkdir("locked", 0755), 0);
  testsupport::WriteFile("locked/Level001.lvl", old);
  ASSERT_EQ(chmod("locked/Level001.lvl", 0666), 0);
  ASSERT_EQ(chmod("locked", 0555), 0);
  const std::string outcome = RunInChild(NobodyIfRoot(), [&] {
    testing::Counts() = {};
    ArmedFault armed({FaultAt::Fallocate, c.errnum, 0});
    std::string result = c.saved ? WriteSucceeds("locked/Level001.lvl", edited)
                                 : WriteFailsWith("locked/Level001.lvl", edited, {c.errnum});
    if (testing::Counts().fallocate != 1) result += " (no reservation)";
    return result;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(ReadFile("locked/Level001.lvl"), c.saved ? edited : old);
  EXPECT_EQ(Entries("locked"), std::vector<std::string>{"Level001.lvl"});
}

INSTANTIATE_TEST_SUITE_P(Rows, InPlaceReserve,
                         ::testing::Values(ReserveCase{"disk full", ENOSPC, false},
                                           ReserveCase{"no reservations here", EOPNOTSUPP, true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A file that cannot be replaced because it is a mount point (a bind-mounted
// file) is written in place.
TEST_F(AdversarialSaveTest, FileThatCannotBeRenamedOverIsWrittenInPlace) {
  testsupport::WriteFile("Level001.lvl", old);
  const ino_t oldInode = StatOf("Level001.lvl").st_ino;
  {
    ArmedFault armed({FaultAt::Rename, EBUSY, 0});
    EXPECT_EQ(WriteSucceeds("Level001.lvl", edited), "");
  }
  EXPECT_EQ(StatOf("Level001.lvl").st_ino, oldInode);
  EXPECT_EQ(ReadFile("Level001.lvl"), edited);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"Level001.lvl"});
}

// Row 8. Once the rename is done the file holds the new level: a directory flush
// that fails afterwards does not make the save a failure.
TEST_F(AdversarialSaveTest, DirectoryFlushFailingAfterTheRenameIsNoFailure) {
  testsupport::WriteFile("Level001.lvl", old);
  {
    ArmedFault armed({FaultAt::DirectorySync, EIO, 0});
    EXPECT_EQ(WriteSucceeds("Level001.lvl", edited), "");
  }
  EXPECT_EQ(ReadFile("Level001.lvl"), edited);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"Level001.lvl"});
}

// Row 9. A read-only file stays protected from its own owner (EACCES), as opening
// it for writing would; root keeps root's rights.
TEST_F(AdversarialSaveTest, ReadOnlyLevelIsRefusedToItsOwner) {
  ASSERT_EQ(mkdir("mine", 0777), 0);
  testsupport::WriteFile("mine/Level001.lvl", old);
  ASSERT_EQ(chmod("mine/Level001.lvl", 0444), 0);
  if (IsRoot()) {
    ASSERT_EQ(chown("mine", NobodyUser, NobodyGroup), 0);
    ASSERT_EQ(chown("mine/Level001.lvl", NobodyUser, NobodyGroup), 0);
  }
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [&] { return WriteFailsWith("mine/Level001.lvl", edited, {EACCES}); }), "");
  EXPECT_EQ(ReadFile("mine/Level001.lvl"), old);
  EXPECT_EQ(Entries("mine"), std::vector<std::string>{"Level001.lvl"});
  if (IsRoot()) {
    EXPECT_EQ(WriteSucceeds("mine/Level001.lvl", edited), "");
    EXPECT_EQ(ReadFile("mine/Level001.lvl"), edited);
    EXPECT_EQ(StatOf("mine/Level001.lvl").st_mode & 07777, 0444u);
  }
}

// A symbolic link is followed by its text where /proc cannot say where the kernel
// went: /proc not mounted (a minimal container), or a directory deeper than
// PATH_MAX, whose name /proc cannot give. The save goes through, to the link's
// target, and the link stays.
TEST_F(AdversarialSaveTest, LinkIsFollowedWithoutProcAndBeyondPathMax) {
  // A chain of directories whose path is longer than PATH_MAX, made one step at a
  // time from the descriptor of the one before (no call takes the whole path).
  std::string deep = ".";
  int directory = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; deep.size() <= PATH_MAX + 100; ++i) {
    const std::string name(200, static_cast<char>('a' + i % 26));
    ASSERT_EQ(mkdirat(directory, name.c_str(), 0755), 0) << std::strerror(errno);
    const int next = openat(directory, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(directory);
    directory = next;
    deep += "/" + name;
  }
  ASSERT_EQ(symlinkat("sibling.lvl", directory, "link.lvl"), 0);
  ASSERT_EQ(mkdir("real", 0755), 0);
  testsupport::WriteFile("real/level.lvl", old);
  ASSERT_EQ(symlink("real/level.lvl", "link.lvl"), 0);

  EXPECT_EQ(WriteSucceeds(deep + "/link.lvl", edited), "");
  const int saved = openat(directory, "sibling.lvl", O_RDONLY | O_CLOEXEC);
  Bytes bytes(edited.size() + 1);
  EXPECT_EQ(read(saved, bytes.data(), bytes.size()), static_cast<ssize_t>(edited.size()));
  bytes.resize(edited.size());
  EXPECT_EQ(bytes, edited);
  struct stat link {};
  EXPECT_EQ(fstatat(directory, "link.lvl", &link, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  close(saved);
  close(directory);

  if (!IsRoot()) return;  // unmounting /proc in a mount namespace of its own needs root
  const std::string outcome = RunInChild(As::Self, [&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        umount2("/proc", MNT_DETACH) != 0) {
      return std::string("skip");
    }
    return WriteSucceeds("link.lvl", edited);
  });
  if (outcome == "skip") GTEST_SKIP() << "cannot unmount /proc in a mount namespace here";
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(ReadFile("real/level.lvl"), edited);
  EXPECT_TRUE(S_ISLNK(StatOf("link.lvl").st_mode));
}

// /proc/self/fd/N is a magic link: the kernel reaches the open file itself, its
// text only describes it. The write reaches that file through its name, or is
// refused where the text names nothing (ENOENT) or another file (EXDEV); it never
// creates a file named by the text.
TEST_F(AdversarialSaveTest, DescriptorLinkOfProcLeadsToItsOwnFileOrIsRefused) {
  ASSERT_EQ(mkdir("keep", 0755), 0);
  const std::string planted = "planted by name";
  const struct {
    const char* what;
    bool removeName;    // the name the descriptor was opened by is removed
    bool plantDeleted;  // a file named as the link's text describes the removed name
    int errnum;         // 0: saved into the file
  } cases[] = {
      {"a file with its name", false, false, 0},
      {"a file whose name was removed, kept by a second name", true, false, ENOENT},
      {"the same, and a file named \"a.lvl (deleted)\"", true, true, EXDEV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile("a.lvl", old);
    ASSERT_EQ(link("a.lvl", "keep/b.lvl"), 0);
    const int fd = open("a.lvl", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (c.removeName) {
      ASSERT_EQ(unlink("a.lvl"), 0);
    }
    if (c.plantDeleted) scratch.Write("a.lvl (deleted)", planted);
    const auto before = Entries(".");

    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(c.errnum == 0 ? WriteSucceeds(path, edited) : WriteFailsWith(path, edited, {c.errnum}), "");
    EXPECT_EQ(ReadFile("keep/b.lvl"), c.errnum == 0 ? edited : old);
    EXPECT_EQ(Entries("."), before);
    if (c.plantDeleted) {
      EXPECT_EQ(scratch.Read("a.lvl (deleted)"), planted);
    }
    close(fd);
    for (const char* name : {"a.lvl", "keep/b.lvl", "a.lvl (deleted)"}) (void)unlink(name);
  }
}

// /proc/PID/root of a process with a mount namespace of its own leads the kernel
// into that namespace: a save there writes the file that process sees, never the
// host's directory of the same path.
TEST_F(AdversarialSaveTest, RootOfAProcessInAnotherMountNamespace) {
  if (!IsRoot()) GTEST_SKIP() << "a mount namespace of its own needs root";
  ASSERT_EQ(mkdir("ns", 0755), 0);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(done[1]);
    char result = 'n';
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", "ns", "tmpfs", 0, "size=1m") == 0) {
      const int fd = open("ns/level.lvl", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0 && write(fd, old.data(), old.size()) == static_cast<ssize_t>(old.size())) result = 'y';
      if (fd >= 0) close(fd);
    }
    (void)!write(ready[1], &result, 1);
    char byte;
    (void)!read(done[0], &byte, 1);  // until the test closes its end
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char result = 'n';
  (void)!read(ready[0], &result, 1);
  close(ready[0]);
  const std::string inside = "/proc/" + std::to_string(child) + "/root" + std::filesystem::absolute("ns").string();
  if (result == 'y') {
    EXPECT_EQ(WriteSucceeds(inside + "/level.lvl", edited), "");
    EXPECT_EQ(WriteSucceeds(inside + "/new.lvl", edited), "");
    EXPECT_EQ(ReadFile(inside + "/level.lvl"), edited);
    EXPECT_EQ(ReadFile(inside + "/new.lvl"), edited);
    EXPECT_EQ(Entries(inside), (std::vector<std::string>{"level.lvl", "new.lvl"}));
    EXPECT_EQ(Entries("ns"), std::vector<std::string>{}) << "written into the host's directory";
  }
  close(done[1]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  if (result != 'y') GTEST_SKIP() << "cannot make a mount namespace with a tmpfs here";
}

// An in-place save whose file another saver replaces (or removes) while it
// writes: its bytes went to a file that no longer has the name, and the save
// fails (EBUSY) instead of reporting success. The replace is made just before the room
// is reserved; the second name keeps the file on the in-place road.
TEST_F(AdversarialSaveTest, InPlaceSaveWhoseFileIsReplacedMeanwhileFails) {
  const Bytes other(edited.size(), 7);
  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "replaced by a rename" : "its name removed");
    testsupport::WriteFile("Level001.lvl", old);
    ASSERT_EQ(link("Level001.lvl", "second.lvl"), 0);
    int times = 0;
    {
      testing::BeforeFallocate meanwhile([&] {
        if (times++ > 0) return;
        if (replaced) {
          testsupport::WriteFile("other.lvl", other);
          ASSERT_EQ(rename("other.lvl", "Level001.lvl"), 0);
        } else {
          ASSERT_EQ(unlink("Level001.lvl"), 0);
        }
      });
      EXPECT_EQ(WriteFailsWith("Level001.lvl", edited, {EBUSY}), "");
    }
    EXPECT_EQ(times, 1);
    EXPECT_EQ(ReadFile("second.lvl"), edited) << "the in-place write went elsewhere";
    if (replaced) {
      EXPECT_EQ(ReadFile("Level001.lvl"), other);
      EXPECT_EQ(Entries("."), (std::vector<std::string>{"Level001.lvl", "second.lvl"}));
    } else {
      EXPECT_EQ(Entries("."), std::vector<std::string>{"second.lvl"});
    }
    for (const char* name : {"Level001.lvl", "second.lvl"}) (void)unlink(name);
  }
}

// Row 10. A NUL in the name (a text field can hold one) fails with EINVAL and
// writes nothing, neither the name before the NUL nor anything else.
TEST_F(AdversarialSaveTest, NameHoldingANulIsRefused) {
  testsupport::WriteFile("Level", old);
  EXPECT_EQ(WriteFailsWith(std::string("Level\0001.lvl", 11), edited, {EINVAL}), "");
  EXPECT_EQ(WriteFailsWith(std::string("\0.lvl", 5), edited, {EINVAL}), "");
  EXPECT_EQ(ReadFile("Level"), old);
  EXPECT_EQ(Entries("."), std::vector<std::string>{"Level"});
}

}  // namespace
}  // namespace leveleditor
