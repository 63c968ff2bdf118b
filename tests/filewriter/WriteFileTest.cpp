// The file writer's results, seen without the level API: 0 and the bytes in the
// file, or the errno of the refusal and everything left as it was, for each mode.
// How the writer protects a file on each of its roads is tested in the other files
// here.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FileContents.h"
#include "ScratchDirectory.h"
#include "WriteFile.h"

namespace leveleditor {
namespace {

using testsupport::Entries;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using Bytes = std::vector<std::uint8_t>;

const Bytes NewBytes = {'n', 'e', 'w', '\n'};
const Bytes OldBytes = {'o', 'l', 'd', ' ', 'a', 'n', 'd', ' ', 'l', 'o', 'n', 'g', 'e', 'r', '\n'};

class WriteFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (scratch / name).string(); }
  void WriteOld(const std::string& name) const { testsupport::WriteFile(scratch / name, OldBytes); }

  ScratchDirectory scratch;
};

TEST_F(WriteFileTest, WritesANewFileWhole) {
  const WriteResult result = WriteFile(PathOf("new.bin"), NewBytes, WriteMode::Replace);
  EXPECT_EQ(result.errnum, 0);
  EXPECT_FALSE(result.notRegularFile);
  EXPECT_EQ(ReadFile(scratch / "new.bin"), NewBytes);
  EXPECT_EQ(Entries(scratch.Path()), (std::vector<std::string>{"new.bin"})) << "a temporary remains";
}

TEST_F(WriteFileTest, ReplacesALongerFileWithExactlyTheNewBytes) {
  WriteOld("file.bin");
  EXPECT_EQ(WriteFile(PathOf("file.bin"), NewBytes, WriteMode::Replace).errnum, 0);
  EXPECT_EQ(ReadFile(scratch / "file.bin"), NewBytes);
  EXPECT_EQ(Entries(scratch.Path()), (std::vector<std::string>{"file.bin"}));
}

TEST_F(WriteFileTest, CreateOnlyWritesUnderAFreeName) {
  EXPECT_EQ(WriteFile(PathOf("free.bin"), NewBytes, WriteMode::CreateOnly).errnum, 0);
  EXPECT_EQ(ReadFile(scratch / "free.bin"), NewBytes);
}

TEST_F(WriteFileTest, CreateOnlyLeavesAnExistingFileAsItWas) {
  WriteOld("taken.bin");
  const WriteResult result = WriteFile(PathOf("taken.bin"), NewBytes, WriteMode::CreateOnly);
  EXPECT_EQ(result.errnum, EEXIST);
  EXPECT_FALSE(result.notRegularFile);
  EXPECT_EQ(ReadFile(scratch / "taken.bin"), OldBytes);
}

TEST_F(WriteFileTest, CreateOnlyDoesNotFollowADanglingLink) {
  ASSERT_EQ(symlink("elsewhere.bin", PathOf("link").c_str()), 0);
  EXPECT_EQ(WriteFile(PathOf("link"), NewBytes, WriteMode::CreateOnly).errnum, EEXIST);
  EXPECT_EQ(Entries(scratch.Path()), (std::vector<std::string>{"link"})) << "the link's target was made";
}

TEST_F(WriteFileTest, ReplaceWritesWhereADanglingLinkPoints) {
  ASSERT_EQ(symlink("elsewhere.bin", PathOf("link").c_str()), 0);
  EXPECT_EQ(WriteFile(PathOf("link"), NewBytes, WriteMode::Replace).errnum, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link"));
  EXPECT_EQ(ReadFile(scratch / "elsewhere.bin"), NewBytes);
}

// Everything from the descriptor's start to its end.
Bytes ReadThrough(int fd) {
  Bytes bytes;
  std::uint8_t buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got <= 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + got);
    offset += got;
  }
}

// A file that Replace would replace by a new one (one name, the saver's own, in a
// folder the saver may write): InPlace keeps it, so that a reader holding it open
// reads the new bytes, and its mode stays.
TEST_F(WriteFileTest, InPlaceKeepsTheFileThatAnOpenDescriptorReads) {
  WriteOld("held.bin");
  ASSERT_EQ(chmod(PathOf("held.bin").c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat(PathOf("held.bin").c_str(), &before), 0);
  const int held = open(PathOf("held.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);

  EXPECT_EQ(WriteFile(PathOf("held.bin"), NewBytes, WriteMode::InPlace).errnum, 0);
  EXPECT_EQ(ReadThrough(held), NewBytes);
  close(held);
  struct stat after {};
  ASSERT_EQ(stat(PathOf("held.bin").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640U);
  EXPECT_EQ(Entries(scratch.Path()), (std::vector<std::string>{"held.bin"}));
}

TEST_F(WriteFileTest, InPlaceWritesANewNameWhole) {
  EXPECT_EQ(WriteFile(PathOf("new.bin"), NewBytes, WriteMode::InPlace).errnum, 0);
  EXPECT_EQ(ReadFile(scratch / "new.bin"), NewBytes);
  EXPECT_EQ(Entries(scratch.Path()), (std::vector<std::string>{"new.bin"}));
}

// A 16 KiB tmpfs holds four pages; with the old file and a filler taking three,
// bytes longer than a page do not fit, and the room is asked for before the old
// bytes change.
TEST_F(WriteFileTest, InPlaceOnAFullDiskLeavesTheOldBytes) {
  if (const std::string why = testsupport::MountSmallTmpfs(scratch / "full"); !why.empty()) GTEST_SKIP() << why;
  testsupport::WriteFile(scratch / "full" / "filler", Bytes(std::size_t{2} * 4096, 'x'));
  testsupport::WriteFile(scratch / "full" / "file.bin", OldBytes);
  const Bytes longer(std::size_t{3} * 4096, 'n');

  EXPECT_EQ(WriteFile(PathOf("full/file.bin"), longer, WriteMode::InPlace).errnum, ENOSPC);
  EXPECT_EQ(ReadFile(scratch / "full" / "file.bin"), OldBytes);
  EXPECT_EQ(Entries(scratch / "full"), (std::vector<std::string>{"file.bin", "filler"}));
  EXPECT_EQ(umount((scratch / "full").c_str()), 0);
}

TEST_F(WriteFileTest, RefusesAFifoAsNoRegularFile) {
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  const WriteResult result = WriteFile(PathOf("fifo"), NewBytes, WriteMode::Replace);
  EXPECT_EQ(result.errnum, EACCES);
  EXPECT_TRUE(result.notRegularFile);
  EXPECT_TRUE(std::filesystem::is_fifo(scratch / "fifo"));
  EXPECT_EQ(Entries(scratch.Path()), (std::vector<std::string>{"fifo"}));
}

TEST_F(WriteFileTest, RefusesADirectory) {
  std::filesystem::create_directory(scratch / "folder");
  const WriteResult result = WriteFile(PathOf("folder"), NewBytes, WriteMode::Replace);
  EXPECT_EQ(result.errnum, EISDIR);
  EXPECT_FALSE(result.notRegularFile);
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "folder"));
}

TEST_F(WriteFileTest, RefusesANameHoldingANul) {
  const std::string name = PathOf("a") + std::string(1, '\0') + "b";
  EXPECT_EQ(WriteFile(name, NewBytes, WriteMode::Replace).errnum, EINVAL);
  EXPECT_TRUE(Entries(scratch.Path()).empty());
}

TEST_F(WriteFileTest, ReportsAMissingFolder) {
  EXPECT_EQ(WriteFile(PathOf("missing/file.bin"), NewBytes, WriteMode::Replace).errnum, ENOENT);
  EXPECT_TRUE(Entries(scratch.Path()).empty());
}

}  // namespace
}  // namespace leveleditor
