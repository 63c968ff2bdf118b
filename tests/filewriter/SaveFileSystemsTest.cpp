// Writes on file systems and directories that refuse part of what a replace
// needs: an append-only directory, a FUSE file system without RENAME_NOREPLACE
// (bindfs), a nearly full copy-on-write file system (btrfs on a loop device), and
// two savers creating one new name at once. Each row ends with the old level's
// bytes or the new ones, whole, and no temporary file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FaultInjection.h"
#include "FileContents.h"
#include "LevelBytes.h"
#include "LoopFileSystem.h"
#include "ScratchDirectory.h"
#include "ShellCommand.h"
#include "WriteFile.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::ArmedFault;
using testing::FaultAt;
using testing::Gold;
using testing::LevelBytes;
using testing::Snake;
using testing::Wall;
using testing::WriteFailsWith;
using testing::WriteSucceeds;
using testsupport::As;
using testsupport::Entries;
using testsupport::InodeOf;
using testsupport::KernelHas;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::RunsQuietly;
using testsupport::ScratchDirectory;
using testsupport::WorkingDirectory;
using Bytes = std::vector<std::uint8_t>;

class SaveFileSystemsTest : public ::testing::Test, protected testing::EditedLevelInScratch {};

// chattr +a: the directory takes new entries but lets none be removed or renamed
// over. Seen before any temporary is named there: an existing level is written in
// place; a new one is created as an unnamed file linked in, and refused (EPERM)
// where the file system makes no unnamed files (its temporary name could never go
// again).
TEST_F(SaveFileSystemsTest, AppendOnlyDirectoryGetsNoTemporary) {
  if (geteuid() != 0) GTEST_SKIP() << "chattr +a needs root (CAP_LINUX_IMMUTABLE)";
  ASSERT_EQ(mkdir("box", 0755), 0);
  testsupport::WriteFile("box/Level001.lvl", old);
  if (!RunsQuietly("chattr +a box")) GTEST_SKIP() << "this file system has no append-only directories";
  struct Unlock {
    ~Unlock() { RunsQuietly("chattr -a box"); }
  } unlock;
  const ino_t inode = InodeOf("box/Level001.lvl");
  for (const bool unnamedRefused : {false, true}) {
    SCOPED_TRACE(unnamedRefused ? "no unnamed files" : "unnamed files");
    ArmedFault armed({unnamedRefused ? FaultAt::TmpFile : FaultAt::Write, EOPNOTSUPP, 0, unnamedRefused ? -1 : 0});
    EXPECT_EQ(WriteSucceeds("box/Level001.lvl", edited), "");
    EXPECT_EQ(InodeOf("box/Level001.lvl"), inode) << "not written in place";
    EXPECT_EQ(ReadFile("box/Level001.lvl"), edited);
    if (unnamedRefused) {
      EXPECT_EQ(WriteFailsWith("box/Fresh2.lvl", edited, {EPERM}), "");
    } else {
      EXPECT_EQ(WriteSucceeds("box/Fresh1.lvl", edited), "");
      EXPECT_EQ(ReadFile("box/Fresh1.lvl"), edited);
    }
  }
  EXPECT_EQ(Entries("box"), (std::vector<std::string>{"Fresh1.lvl", "Level001.lvl"}));
}

// A file that appears under the new name between the look and the creation: a
// create (CreateOnly) leaves it alone (EEXIST); a save, which asked to replace,
// replaces it. It is planted just before the writer's first rename or link into
// the directory.
void PlantBeforeTheNameIsTaken(const std::string& path, const Bytes& bytes) {
  testing::Watch watch([&](int, int) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      (void)!write(fd, "planted", 7);
      close(fd);
    }
  });
  EXPECT_EQ(WriteFailsWith(path, bytes, {EEXIST}, WriteMode::CreateOnly), "")
      << "created over a file that appeared meanwhile";
  const Bytes planted = ReadFile(path);
  EXPECT_EQ(std::string(planted.begin(), planted.end()), "planted");
}

// bindfs (FUSE) refuses renameat2 with RENAME_NOREPLACE (EINVAL) and unnamed
// files: a new level is created through a temporary name and a link, which never
// replaces; an existing one is replaced through a temporary name.
TEST_F(SaveFileSystemsTest, FuseWithoutRenameNoReplaceCreatesAndReplaces) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting bindfs here needs root";
  if (access("/dev/fuse", R_OK | W_OK) != 0 || !KernelHas("fuse")) GTEST_SKIP() << "no FUSE in this kernel";
  if (!RunsQuietly("command -v bindfs")) GTEST_SKIP() << "bindfs is not installed";
  ASSERT_EQ(mkdir("src", 0755), 0);
  ASSERT_EQ(mkdir("mnt", 0755), 0);
  if (!RunsQuietly("bindfs src mnt")) GTEST_SKIP() << "bindfs cannot mount here";
  struct Unmount {
    ~Unmount() { RunsQuietly("umount mnt"); }
  } unmount;

  EXPECT_EQ(WriteSucceeds("mnt/n.lvl", edited), "");
  EXPECT_EQ(ReadFile("src/n.lvl"), edited);
  const Bytes second = LevelBytes({{5, 2, Gold}, {6, 2, Snake}});
  EXPECT_EQ(WriteSucceeds("mnt/n.lvl", second), "");
  EXPECT_EQ(ReadFile("src/n.lvl"), second);
  PlantBeforeTheNameIsTaken("mnt/planted.lvl", edited);
  EXPECT_EQ(Entries("src"), (std::vector<std::string>{"n.lvl", "planted.lvl"}));

  // A second name made through the mount a moment before the save: FUSE's cache of
  // the file's attributes still counts one name, the file system itself two, and
  // both names must see the new level.
  struct stat cached {};
  ASSERT_EQ(stat("mnt/n.lvl", &cached), 0);
  ASSERT_EQ(link("mnt/n.lvl", "mnt/second.lvl"), 0);
  const Bytes third = LevelBytes({{5, 2, Gold}, {6, 2, Snake}, {7, 2, Wall}});
  EXPECT_EQ(WriteSucceeds("mnt/n.lvl", third), "");
  EXPECT_EQ(ReadFile("src/n.lvl"), third);
  EXPECT_EQ(ReadFile("src/second.lvl"), third) << "the save parted the file from its second name";
}

TEST_F(SaveFileSystemsTest, NameTakenMeanwhileIsLeftToACreateAndReplacedByASave) {
  PlantBeforeTheNameIsTaken("planted.lvl", edited);
  {
    ArmedFault armed({FaultAt::TmpFile, EOPNOTSUPP, 0});
    PlantBeforeTheNameIsTaken("planted-by-name.lvl", edited);
  }
  testing::Watch watch([](int, int) {
    const int fd = open("saved.lvl", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  });
  EXPECT_EQ(WriteSucceeds("saved.lvl", edited), "");
  EXPECT_EQ(ReadFile("saved.lvl"), edited);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"planted-by-name.lvl", "planted.lvl", "saved.lvl"}));
}

// Two savers of one new name started together: both succeed (the later replaces
// what the earlier created, as it asked), and the file is one whole level.
TEST_F(SaveFileSystemsTest, TwoSaversOfOneNewNameBothSucceed) {
  const Bytes& first = edited;
  const Bytes second = LevelBytes({{5, 2, Gold}, {30, 20, Snake}});
  const std::vector<Bytes> whole = {first, second};
  int failures = 0, torn = 0;
  for (int round = 0; round < 100; ++round) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t savers[2];
    for (int i = 0; i < 2; ++i) {
      savers[i] = fork();
      ASSERT_GE(savers[i], 0);
      if (savers[i] == 0) {
        close(go[1]);
        char byte;
        (void)!read(go[0], &byte, 1);
        _exit(WriteFile("race.lvl", i == 0 ? first : second, WriteMode::Replace).errnum == 0 ? 0 : 1);
      }
    }
    close(go[0]);
    close(go[1]);  // both start
    for (const pid_t saver : savers) {
      int status = 0;
      ASSERT_EQ(waitpid(saver, &status, 0), saver);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    if (std::find(whole.begin(), whole.end(), ReadFile("race.lvl")) == whole.end()) ++torn;
    ASSERT_EQ(Entries("."), std::vector<std::string>{"race.lvl"});
    ASSERT_EQ(unlink("race.lvl"), 0);
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
}

// A 128 MiB btrfs filled with 16 MiB files, one removed, refilled with 4 KiB
// files, one removed: overwriting the level in place needs new room (copy on
// write) that no reservation promises. nobody saves into root's directory, in
// place, with the temporary folder on another file system, so that the old bytes
// are overwritten (CloneRoadTest has the other way): the save succeeds, or it
// fails (ENOSPC) and the old bytes are written back; the file is never part old,
// part new.
TEST_F(SaveFileSystemsTest, NearlyFullBtrfsNeverTearsAnInPlaceWrite) {
  const testsupport::LoopFileSystem btrfs("btrfs", "btrfs.img", "mnt");
  if (!btrfs.WhyNot().empty()) GTEST_SKIP() << btrfs.WhyNot();
  ASSERT_EQ(mkdir("mnt/ro", 0755), 0);
  testsupport::WriteFile("mnt/ro/level.lvl", old);
  ASSERT_EQ(chown("mnt/ro/level.lvl", testsupport::NobodyUser, testsupport::NobodyGroup), 0);
  ASSERT_TRUE(testsupport::FillToLastBlocks("mnt"));

  const std::string elsewhere = std::filesystem::current_path();
  const std::string outcome = RunInChild(As::Nobody, [&] {
    setenv("TMPDIR", elsewhere.c_str(), 1);
    const std::string saved = WriteSucceeds("mnt/ro/level.lvl", edited);
    return saved.empty() || WriteFailsWith("mnt/ro/level.lvl", edited, {ENOSPC}).empty() ? "" : saved;
  });
  EXPECT_EQ(outcome, "");
  const Bytes now = ReadFile("mnt/ro/level.lvl");
  EXPECT_TRUE(now == old || now == edited) << "the level is torn";
  RecordProperty("saved", now == edited ? 1 : 0);
  std::cout << "[ figures  ] the save " << (now == edited ? "succeeded" : "failed, the old level kept") << std::endl;
}

}  // namespace
}  // namespace leveleditor
