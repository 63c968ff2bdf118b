// Writes in place where no clone can be made, on btrfs and XFS (each on a loop
// device): the user nobody writes root's file of mode 0666 (a level's bytes) in
// root's folder, and its temporary folder is the file system's root folder, closed
// to it as well, so that no unnamed file can be made on that file system and the
// new level can only be written over the old bytes. On btrfs, where every block
// overwritten needs a new one, the write must first find room for a new copy of
// each block it writes and a margin of 8 MiB, else it fails with ENOSPC before the
// old level changes; XFS overwrites in place and writes as it always did. Each check names the way the save went (the
// writer's clones and reservations are counted) and compares the file byte for
// byte.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FaultInjection.h"
#include "FileContents.h"
#include "LevelBytes.h"
#include "LoopFileSystem.h"
#include "ScratchDirectory.h"
#include "WriteFile.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::ArmedFault;
using testing::Counts;
using testing::FaultAt;
using testing::ReportedFreeSpace;
using testsupport::As;
using testsupport::InodeOf;
using testsupport::ReadFile;
using testsupport::RunInChild;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
constexpr std::uint64_t LevelSize = 10880;

const std::string Saved = "success, clones 0, reservations 1";
const std::string Refused =
    "errno " + std::to_string(ENOSPC) + " (" + std::strerror(ENOSPC) + "), clones 0, reservations 0";

// One write of `bytes` to `path`: its result in words (testing::Describe), then
// the way it went.
std::string WriteAndWay(const std::string& path, const Bytes& bytes) {
  const std::string outcome = testing::Describe(WriteFile(path, bytes, WriteMode::Replace));
  return outcome + ", clones " + std::to_string(Counts().clone) + ", reservations " +
         std::to_string(Counts().fallocate);
}

class OverwriteRoomTest : public ::testing::TestWithParam<const char*>, protected testing::EditedLevelInScratch {
 protected:
  void SetUp() override {
    if (!fileSystem.WhyNot().empty()) GTEST_SKIP() << fileSystem.WhyNot();
    ASSERT_EQ(mkdir("mnt/levels", 0755), 0);
    testsupport::WriteFile("mnt/levels/level.lvl", old);
    ASSERT_EQ(chmod("mnt/levels/level.lvl", 0666), 0);
    inode = InodeOf("mnt/levels/level.lvl");
    struct stat root {};
    ASSERT_EQ(stat(temporary.c_str(), &root), 0);
    ASSERT_TRUE(root.st_uid == 0 && (root.st_mode & 0022) == 0) << "the temporary folder must be closed to nobody";
  }

  bool OnBtrfs() const { return std::string(GetParam()) == "btrfs"; }

  // Runs `save` as nobody in a child, with the file system's root folder as the
  // temporary folder and the call counts reset; returns what it returns. Plain:
  // one write of the edited level.
  std::string AsNobody(const std::function<std::string()>& save) {
    return RunInChild(As::Nobody, [&] {
      setenv("TMPDIR", temporary.c_str(), 1);
      Counts() = {};
      return save();
    });
  }
  std::string AsNobody() {
    return AsNobody([&] { return WriteAndWay(Path, edited); });
  }

  static constexpr const char* Path = "mnt/levels/level.lvl";

  testsupport::LoopFileSystem fileSystem{GetParam(), "fs.img", "mnt"};
  const std::string temporary = std::filesystem::absolute("mnt");
  ino_t inode = 0;
};

// With room to spare the new level is written over the old bytes of the same file.
TEST_P(OverwriteRoomTest, SavesOverTheOldBytesWithRoomToSpare) {
  EXPECT_EQ(AsNobody(), Saved);
  EXPECT_EQ(ReadFile("mnt/levels/level.lvl"), edited);
  EXPECT_EQ(InodeOf("mnt/levels/level.lvl"), inode);
}

// Filled to its last blocks (big files, one removed, small files, one removed):
// twenty saves, alternating the edited level and the old one. On btrfs each fails
// with ENOSPC before writing and the file stays the old level byte for byte; XFS,
// which overwrites without new blocks, saves each time.
TEST_P(OverwriteRoomTest, FullFileSystemNeverTearsTheLevel) {
  ASSERT_TRUE(testsupport::FillToLastBlocks("mnt"));
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE(n);
    const bool oldAgain = n % 2 == 1;
    // Every other save writes the old level again.
    const std::string outcome = AsNobody([&] { return WriteAndWay(Path, oldAgain ? old : edited); });
    EXPECT_EQ(outcome, OnBtrfs() ? Refused : Saved);
    const Bytes expected = OnBtrfs() || oldAgain ? old : edited;
    EXPECT_EQ(ReadFile("mnt/levels/level.lvl"), expected) << "the level is torn or not what was saved";
  }
}

// The free space the file system reports decides on btrfs alone, and only where it
// could be read: the figures around the threshold, reported on a file system with
// room enough, and a file system that cannot be asked.
struct RoomCase {
  const char* what;
  std::uint64_t reported;
  int statfsErrno;  // 0: the look succeeds and reports `reported`
  bool savedOnBtrfs;
};

TEST_P(OverwriteRoomTest, ReportedFreeSpaceDecidesOnBtrfsOnly) {
  struct statfs fileSystemInfo {};
  ASSERT_EQ(statfs("mnt", &fileSystemInfo), 0);
  const auto block = static_cast<std::uint64_t>(fileSystemInfo.f_bsize);
  // A new copy of each block the level's bytes cover (three of 4 KiB), and the margin.
  const std::uint64_t levelBlocks = (LevelSize + block - 1) / block * block;
  const std::uint64_t threshold = levelBlocks + 8 * MiB;
  const std::vector<RoomCase> rows = {
      {"nothing free", 0, 0, false},
      {"one block, as a full btrfs reports", block, 0, false},
      {"the level's blocks, no margin", levelBlocks, 0, false},
      {"the margin alone", 8 * MiB, 0, false},
      {"one block short of the threshold", threshold - block, 0, false},
      {"exactly the threshold", threshold, 0, true},
      {"one block more", threshold + block, 0, true},
      {"a gibibyte", 1024 * MiB, 0, true},
      {"the file system cannot be asked: nothing says btrfs", 0, EIO, true},
  };
  for (const RoomCase& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::WriteFile("mnt/levels/level.lvl", old);
    const std::string outcome = AsNobody([&] {
      const ReportedFreeSpace reported(row.reported);
      std::optional<ArmedFault> lookFails;
      if (row.statfsErrno != 0) lookFails.emplace(testing::Fault{FaultAt::Statfs, row.statfsErrno});
      return WriteAndWay(Path, edited);
    });
    const bool saved = row.savedOnBtrfs || !OnBtrfs();
    EXPECT_EQ(outcome, saved ? Saved : Refused);
    EXPECT_EQ(ReadFile("mnt/levels/level.lvl"), saved ? edited : old);
    EXPECT_EQ(InodeOf("mnt/levels/level.lvl"), inode);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, OverwriteRoomTest, ::testing::Values("btrfs", "xfs"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace leveleditor
