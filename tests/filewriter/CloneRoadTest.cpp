// Writes in place on file systems that clone ranges between files (btrfs and XFS,
// each on a loop device): the new bytes (a level's) are written to an unnamed file
// first and cloned over the old file in one call. Each row checks which way the save went
// (the writer's clones and reservations are counted), what the file holds, who
// it belongs to, and that no temporary name is left.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FaultInjection.h"
#include "FileContents.h"
#include "LevelBytes.h"
#include "LoopFileSystem.h"
#include "OtherUser.h"
#include "ScratchDirectory.h"
#include "ShellCommand.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::ArmedFault;
using testing::Counts;
using testing::FaultAt;
using testing::WriteFailsWith;
using testing::WriteSucceeds;
using testsupport::As;
using testsupport::Entries;
using testsupport::InodeOf;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::RunsQuietly;
using Bytes = std::vector<std::uint8_t>;

// The way a save went, from the writer's calls: a clone of the new contents, or a
// reservation of room for writing over the old bytes.
std::string Way() {
  return "clones " + std::to_string(Counts().clone) + ", reservations " + std::to_string(Counts().fallocate);
}
const std::string Cloned = "clones 1, reservations 0";
const std::string Overwritten = "clones 0, reservations 1";
const std::string Neither = "clones 0, reservations 0";
const std::string RefusedThenOverwritten = "clones 1, reservations 1";

// A level's bytes that must be written in place in root's folder on the file
// system: the file has a second name.
class CloneRoadTest : public ::testing::TestWithParam<const char*>, protected testing::EditedLevelInScratch {
 protected:
  void SetUp() override {
    if (!fileSystem.WhyNot().empty()) GTEST_SKIP() << fileSystem.WhyNot();
    ASSERT_EQ(mkdir("mnt/levels", 0755), 0);
    testsupport::WriteFile("mnt/levels/level.lvl", old);
    ASSERT_EQ(link("mnt/levels/level.lvl", "mnt/levels/second.lvl"), 0);
    inode = InodeOf("mnt/levels/level.lvl");
    Counts() = {};
  }

  // The folder's entries are the level's two names and nothing else.
  void ExpectNoTemporary() { EXPECT_EQ(Entries("mnt/levels"), (std::vector<std::string>{"level.lvl", "second.lvl"})); }

  static constexpr const char* Path = "mnt/levels/level.lvl";

  testsupport::LoopFileSystem fileSystem{GetParam(), "fs.img", "mnt"};
  ino_t inode = 0;
};

TEST_P(CloneRoadTest, OneCloneGivesBothNamesTheNewLevel) {
  EXPECT_EQ(WriteSucceeds(Path, edited), "");
  EXPECT_EQ(Way(), Cloned);
  EXPECT_EQ(ReadFile("mnt/levels/level.lvl"), edited);
  EXPECT_EQ(ReadFile("mnt/levels/second.lvl"), edited);
  EXPECT_EQ(InodeOf("mnt/levels/level.lvl"), inode);
  ExpectNoTemporary();
}

// A shorter file (an empty one too) grows to the new level in the one clone.
TEST_P(CloneRoadTest, ShorterOldFileIsClonedAndGrows) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{4096}, old.size() - 1}) {
    SCOPED_TRACE(size);
    testsupport::WriteFile("mnt/levels/level.lvl", Bytes(old.begin(), old.begin() + static_cast<long>(size)));
    Counts() = {};
    EXPECT_EQ(WriteSucceeds(Path, edited), "");
    EXPECT_EQ(Way(), Cloned);
    EXPECT_EQ(ReadFile("mnt/levels/second.lvl"), edited);
  }
  ExpectNoTemporary();
}

// A file longer than the new level is written over and cut: a clone would leave
// its tail, and the cut would be a second step.
TEST_P(CloneRoadTest, LongerOldFileIsOverwrittenAndCut) {
  Bytes longer = old;
  longer.resize(20000, 'x');
  testsupport::WriteFile("mnt/levels/level.lvl", longer);
  EXPECT_EQ(WriteSucceeds(Path, edited), "");
  EXPECT_EQ(Way(), Overwritten);
  EXPECT_EQ(ReadFile("mnt/levels/second.lvl"), edited);
  ExpectNoTemporary();
}

// A failure of the unnamed file or of the clone fails the write with its errno and
// leaves the old level, and never falls back to overwriting the old bytes on a
// file system that is full; a clone that the file system refuses as such does.
struct FailureCase {
  const char* what;
  FaultAt at;
  int errnum;
  bool saved;
  std::string way;
};

TEST_P(CloneRoadTest, FailuresLeaveTheOldLevelOrTakeTheOtherWay) {
  const std::vector<FailureCase> rows = {
      {"unnamed file full", FaultAt::Write, ENOSPC, false, Neither},
      {"unnamed file's flush fails", FaultAt::Fsync, EIO, false, Neither},
      {"clone finds no room", FaultAt::Clone, ENOSPC, false, Cloned},
      {"clone over quota", FaultAt::Clone, EDQUOT, false, Cloned},
      {"clone refused as such", FaultAt::Clone, EOPNOTSUPP, true, RefusedThenOverwritten},
      {"clone of this range refused", FaultAt::Clone, EINVAL, true, RefusedThenOverwritten},
  };
  for (const FailureCase& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::WriteFile("mnt/levels/level.lvl", old);
    Counts() = {};
    {
      const ArmedFault fault({row.at, row.errnum, 0, 1});
      EXPECT_EQ(row.saved ? WriteSucceeds(Path, edited) : WriteFailsWith(Path, edited, {row.errnum}), "");
    }
    EXPECT_EQ(Way(), row.way);
    EXPECT_EQ(ReadFile("mnt/levels/second.lvl"), row.saved ? edited : old);
    EXPECT_EQ(InodeOf("mnt/levels/level.lvl"), inode);
    ExpectNoTemporary();
  }
}

// nobody saves a file of its own in root's folder, which it may not write: the
// unnamed file goes to its temporary folder where that is on the same file
// system, else the old bytes are overwritten.
TEST_P(CloneRoadTest, TemporaryFolderServesAFolderNobodyMayWrite) {
  ASSERT_EQ(unlink("mnt/levels/second.lvl"), 0);
  ASSERT_EQ(chown("mnt/levels/level.lvl", testsupport::NobodyUser, testsupport::NobodyGroup), 0);
  ASSERT_EQ(mkdir("mnt/tmp", 01777), 0);
  ASSERT_EQ(chmod("mnt/tmp", 01777), 0);
  const std::string sameFileSystem = std::filesystem::absolute("mnt/tmp");
  const std::string elsewhere = std::filesystem::current_path();
  for (const std::string& temporary : {sameFileSystem, elsewhere}) {
    SCOPED_TRACE(temporary);
    const std::string outcome = RunInChild(As::Nobody, [&] {
      setenv("TMPDIR", temporary.c_str(), 1);
      Counts() = {};
      const std::string saved = WriteSucceeds(Path, edited);
      return saved.empty() ? Way() : saved;
    });
    EXPECT_EQ(outcome, temporary == sameFileSystem ? Cloned : Overwritten);
    EXPECT_EQ(ReadFile("mnt/levels/level.lvl"), edited);
    EXPECT_EQ(Entries("mnt/tmp"), std::vector<std::string>{});
    testsupport::WriteFile("mnt/levels/level.lvl", old);
  }
}

// The clone, as a write, makes the kernel take set-user-ID and file capabilities
// away; root's save gives them back in the same unsplittable step.
TEST_P(CloneRoadTest, RootKeepsSetIdBitsAndCapabilities) {
  ASSERT_EQ(chmod("mnt/levels/level.lvl", 06755), 0);
  if (!RunsQuietly("setcap cap_net_raw+ep mnt/levels/level.lvl")) GTEST_SKIP() << "setcap is missing or refused";
  std::vector<char> capability(64);
  const ssize_t size = getxattr("mnt/levels/level.lvl", "security.capability", capability.data(), capability.size());
  ASSERT_GT(size, 0);
  capability.resize(static_cast<std::size_t>(size));
  struct stat before {};
  ASSERT_EQ(stat("mnt/levels/level.lvl", &before), 0);

  EXPECT_EQ(WriteSucceeds(Path, edited), "");
  EXPECT_EQ(Way(), Cloned);
  struct stat after {};
  ASSERT_EQ(stat("mnt/levels/level.lvl", &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  std::vector<char> now(64);
  const ssize_t nowSize = getxattr("mnt/levels/level.lvl", "security.capability", now.data(), now.size());
  ASSERT_GT(nowSize, 0);
  now.resize(static_cast<std::size_t>(nowSize));
  EXPECT_EQ(now, capability);
}

// Filled to its last blocks (big files, one removed, small files, one removed):
// nobody saves in place through its temporary folder on the same file system,
// twenty times, alternating two levels. Each save succeeds, or fails with ENOSPC
// and the level before it kept; the file is never part old, part new, and no save
// overwrites the old bytes.
TEST_P(CloneRoadTest, FullFileSystemNeverTearsTheLevel) {
  ASSERT_EQ(unlink("mnt/levels/second.lvl"), 0);
  ASSERT_EQ(chmod("mnt/levels/level.lvl", 0666), 0);
  ASSERT_EQ(mkdir("mnt/tmp", 01777), 0);
  ASSERT_EQ(chmod("mnt/tmp", 01777), 0);
  ASSERT_TRUE(testsupport::FillToLastBlocks("mnt"));

  const std::string temporary = std::filesystem::absolute("mnt/tmp");
  int saved = 0;
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE(n);
    const Bytes before = ReadFile("mnt/levels/level.lvl");
    const Bytes& written = n % 2 == 1 ? old : edited;  // every other save writes the old level again
    const std::string outcome = RunInChild(As::Nobody, [&] {
      setenv("TMPDIR", temporary.c_str(), 1);
      Counts() = {};
      const std::string succeeded = WriteSucceeds(Path, written);
      if (succeeded.empty()) return Counts().fallocate == 0 ? std::string("saved") : "saved by overwriting";
      Counts() = {};
      const std::string failed = WriteFailsWith(Path, written, {ENOSPC});
      if (!failed.empty()) return failed;
      return Counts().fallocate == 0 ? std::string("failed") : "failed after overwriting";
    });
    ASSERT_TRUE(outcome == "saved" || outcome == "failed") << outcome;
    const Bytes now = ReadFile("mnt/levels/level.lvl");
    EXPECT_EQ(now, outcome == "saved" ? written : before) << "the level is torn or not what was saved";
    saved += outcome == "saved" ? 1 : 0;
  }
  RecordProperty("saved", saved);
  std::cout << "[ figures  ] " << GetParam() << ", full: " << saved << " of 20 saves succeeded" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CloneRoadTest, ::testing::Values("btrfs", "xfs"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace leveleditor
