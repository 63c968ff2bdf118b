// Where lvl render puts its picture: into an existing regular file in place, so
// that a caller holding the file open (a thumbnail service) reads the picture
// through its own descriptor; a new name is created; links, FIFOs, files the user
// may not write and a full disk are met as an adversary would plant them, and a
// failed render leaves the old picture as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "LvlProcess.h"
#include "TestLevel.h"

namespace leveleditor::lvltest {
namespace {

namespace fs = std::filesystem;

// Everything from the descriptor's start to its end.
std::string ReadThrough(int fd) {
  std::string bytes;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

// The picture lvl writes to standard output for the same level.
std::string ExpectedPicture(const ScratchDirectory& scratch) {
  const LvlResult result = RunLvl({"render", "level.lvl", "-"}, scratch.Path());
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

TEST(LvlRenderOutput, ExistingFileIsWrittenInPlaceAndSeenThroughAnOpenDescriptor) {
  ScratchDirectory scratch;
  scratch.Write("level.lvl", TestLevel::Random(3).Bytes());
  // Longer than the picture, so that only truncation leaves the picture alone.
  scratch.Write("thumbnail.png", std::string(100000, 'x'));
  const fs::path output = scratch / "thumbnail.png";
  ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(output.c_str(), &before), 0);
  const int held = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0) << std::strerror(errno);

  const LvlResult result = RunLvl({"render", "level.lvl", "thumbnail.png"}, scratch.Path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const std::string expected = ExpectedPicture(scratch);
  ASSERT_TRUE(expected.starts_with("\x89PNG"));
  EXPECT_EQ(ReadThrough(held), expected);
  ::close(held);
  struct stat after {};
  ASSERT_EQ(::stat(output.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// The names that are not an existing regular file go the way every lvl write goes:
// the picture appears whole under the name, or not at all.
TEST(LvlRenderOutput, NewNamesAndLinksAreWrittenWhole) {
  ScratchDirectory scratch;
  scratch.Write("level.lvl", TestLevel::Blank().Bytes());
  scratch.Write("target.png", "old");
  fs::create_symlink("target.png", scratch / "link.png");

  for (const char* name : {"new.png", "link.png"}) {
    SCOPED_TRACE(name);
    const LvlResult result = RunLvl({"render", "level.lvl", name}, scratch.Path());
    EXPECT_EQ(result.status, 0) << result.err;
  }
  const std::string expected = ExpectedPicture(scratch);
  EXPECT_EQ(scratch.Read("new.png"), expected);
  EXPECT_TRUE(fs::is_symlink(scratch / "link.png"));
  EXPECT_EQ(scratch.Read("target.png"), expected);
}

TEST(LvlRenderOutput, FifoIsRefusedWithoutBlocking) {
  ScratchDirectory scratch;
  scratch.Write("level.lvl", TestLevel::Blank().Bytes());
  ASSERT_EQ(::mkfifo((scratch / "fifo.png").c_str(), 0644), 0);
  const LvlResult result = RunLvl({"render", "level.lvl", "fifo.png"}, scratch.Path());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "lvl: cannot write 'fifo.png': not a regular file\n");
  EXPECT_TRUE(fs::is_fifo(scratch / "fifo.png"));
}

TEST(LvlRenderOutput, FileTheUserMayNotWriteIsLeftAlone) {
  ScratchDirectory scratch;
  scratch.Write("level.lvl", TestLevel::Blank().Bytes());
  scratch.Write("readonly.png", "old");
  ASSERT_EQ(::chmod((scratch / "readonly.png").c_str(), 0444), 0);
  const auto [user, program] = PrepareUnprivilegedLvl(scratch);
  const LvlResult result = RunLvl({"render", "level.lvl", "readonly.png"}, scratch.Path(), "", user, program);
  if (result.status == ExitUserSwitchFailed || result.status == ExitExecFailed) {
    GTEST_SKIP() << "cannot run lvl as an unprivileged user here: " << result.err;
  }
  EXPECT_EQ(result.err, "lvl: cannot write 'readonly.png': Permission denied\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(scratch.Read("readonly.png"), "old");
}

// A 16 KiB tmpfs holds four pages; with the old picture and a filler taking three,
// a picture larger than a page cannot be written. The old picture stays as it was,
// not emptied and not holding part of the new one.
TEST(LvlRenderOutput, FullDiskLeavesTheOldPicture) {
  ScratchDirectory scratch;
  if (const std::string why = testsupport::MountSmallTmpfs(scratch / "full"); !why.empty()) GTEST_SKIP() << why;
  scratch.Write("full/filler", std::string(std::size_t{2} * 4096, 'x'));
  scratch.Write("full/thumbnail.png", "old picture");
  scratch.Write("level.lvl", TestLevel::Random(5).Bytes());

  const LvlResult result = RunLvl({"render", "--scale", "3", "level.lvl", "full/thumbnail.png"}, scratch.Path());
  EXPECT_EQ(result.err, "lvl: cannot write 'full/thumbnail.png': No space left on device\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(scratch.Read("full/thumbnail.png"), "old picture");
  EXPECT_EQ(::umount((scratch / "full").c_str()), 0);
}

}  // namespace
}  // namespace leveleditor::lvltest
