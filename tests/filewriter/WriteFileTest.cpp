// The file writer's results, seen without the level API: 0 and the bytes in the
// file, or the errno of the refusal and everything left as it was. How the writer
// protects a file on each of its roads is tested through the level API in
// tests/levelfile.

#include <gtest/gtest.h>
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
