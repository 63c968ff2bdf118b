/*
 * Checks a saved level byte by byte, and what saving does to names, links and files that already
 * exist. A file holds 2720 records of four bytes, 68 to a row and 40 rows, which makes 10880
 * bytes. The fixture resets the global Level before each test and makes a scratch directory the
 * working directory, so the relative names used here land there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "FileContents.h"
#include "IoError.h"
#include "LevelFileFormat.h"
#include "LevelFiles.h"
#include "LevelGrid.h"
#include "ObjectKind.h"
#include "OtherUser.h"
#include "SaveLevel.h"
#include "ScratchDirectory.h"

namespace leveleditor {
namespace {

using testing::ExpectedBytes;
using testsupport::Entries;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WorkingDirectory;
using Bytes = std::vector<std::uint8_t>;

// Builds the expected bytes by shifting, independent of the machine's byte order. The cast to
// unsigned wraps modulo 2^32, so -2 becomes 0xFFFFFFFE and gives FE FF FF FF.
Bytes Record(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Record 141 is bytes 564 to 567. The index is not checked, so the file must be long enough.
Bytes RecordAt(const Bytes& file, std::size_t index) {
  return Bytes(file.begin() + static_cast<long>(index * 4), file.begin() + static_cast<long>(index * 4 + 4));
}

class SaveLevelTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLevel(); }
  ScratchDirectory scratch;
  // Declared after `scratch` because its initializer uses it: members are built in declaration
  // order and destroyed in reverse.
  WorkingDirectory inScratch{scratch.Path()};
};

TEST_F(SaveLevelTest, BlankLevelIsWrittenRowByRow) {
  SaveLevel("Level001");
  const Bytes file = ReadFile("Level001.lvl");
  // A fatal check, because the record reads below would run past the end of a shorter file.
  ASSERT_EQ(file.size(), 10880u);

  // 69 wall records (row 0 and the start of row 1), then the first empty cell.
  for (std::size_t i = 0; i < 69; ++i) ASSERT_EQ(RecordAt(file, i), (Bytes{9, 0, 0, 0})) << "record " << i;
  EXPECT_EQ(RecordAt(file, 69), (Bytes{0, 0, 0, 0}));
  // Records 70 to 134 are columns 2 to 66 of row 1, and 135 is its right wall in column 67. The
  // last row starts at 39 * 68 = 2652.
  for (std::size_t i = 70; i <= 134; ++i) EXPECT_EQ(RecordAt(file, i), Record(0)) << "record " << i;
  EXPECT_EQ(RecordAt(file, 135), Record(9));
  for (std::size_t i = 2652; i < 2720; ++i) EXPECT_EQ(RecordAt(file, i), Record(9)) << "record " << i;
  EXPECT_EQ(file, ExpectedBytes(Level));
}

TEST_F(SaveLevelTest, PaintedCellsLandAtTheirRecords) {
  SetCell(5, 2, GoldCode);
  SetCell(66, 38, SnakeCode);
  // This corner was wall after the reset; saving must write the cell as it is and not restore the
  // border.
  SetCell(0, 0, EmptyCode);
  SaveLevel("painted");
  const Bytes file = ReadFile("painted.lvl");
  // Column 5 of row 2 is record 2 * 68 + 5 = 141; swapped coordinates would land elsewhere.
  EXPECT_EQ(RecordAt(file, 141), (Bytes{0x05, 0, 0, 0}));
  EXPECT_EQ(RecordAt(file, 38 * 68 + 66), (Bytes{0x0D, 0, 0, 0}));
  EXPECT_EQ(RecordAt(file, 0), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(file, ExpectedBytes(Level));
}

TEST_F(SaveLevelTest, NegativeAndLargeCodesAreLittleEndianTwosComplement) {
  LevelGrid grid;
  grid.Set({0, 0}, -2);
  // Four different bytes, so any wrong byte order shows.
  grid.Set({1, 0}, 0x01020304);
  WriteLevelFile("odd.lvl", grid);
  const Bytes file = ReadFile("odd.lvl");
  EXPECT_EQ(RecordAt(file, 0), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(RecordAt(file, 1), (Bytes{0x04, 0x03, 0x02, 0x01}));
  EXPECT_TRUE(DecodeLevel(std::span<const std::uint8_t, LevelFileSize>(file.data(), LevelFileSize)) == grid);
}

// The folder "sub" exists, so "sub/" is refused for lacking a file name and not for a missing
// directory. The listings afterwards show that no file was made in either place.
TEST_F(SaveLevelTest, NamesOfNoFileAreRefusedAndWriteNothing) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  for (const char* name : {"", "sub/", "./"}) {
    try {
      SaveLevel(name);
      ADD_FAILURE() << "the name '" << name << "' was saved";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode(), ErrorPathNotFound) << "name '" << name << "'";
    }
  }
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"sub"}));
  EXPECT_TRUE(Entries("sub").empty());
}

// The extension is not added a second time.
TEST_F(SaveLevelTest, ANameEndingInLvlIsThatFile) {
  SaveLevel("Doppelt.lvl");
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"Doppelt.lvl"}));
  EXPECT_EQ(ReadFile("Doppelt.lvl"), ExpectedBytes(Level));
}

// Spaces at both ends stay, so the extension follows the trailing space.
TEST_F(SaveLevelTest, NameIsUsedAsTypedIncludingSpacesAndSubdirectories) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  SaveLevel(" Level 7 ");
  SaveLevel("sub/Höhle");
  EXPECT_EQ(ReadFile(" Level 7 .lvl").size(), 10880u);
  EXPECT_EQ(ReadFile("sub/Höhle.lvl").size(), 10880u);
}

TEST_F(SaveLevelTest, SavingAgainReplacesTheFileAndLeavesNothingElse) {
  SaveLevel("Level001");
  SetCell(10, 10, WallCode);
  // A copy taken before saving, to show that saving leaves the level in memory unchanged.
  const LevelGrid before = Level;
  SaveLevel("Level001");
  EXPECT_TRUE(Level == before);
  EXPECT_EQ(ReadFile("Level001.lvl"), ExpectedBytes(Level));
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"Level001.lvl"}));
}

TEST_F(SaveLevelTest, ReplacedFileKeepsItsPermissionBits) {
  SaveLevel("shared");
  // Under the common umask 022 a newly made file would typically get 0644, so 0640 survives only
  // if the mode is carried over.
  ASSERT_EQ(chmod("shared.lvl", 0640), 0);
  SaveLevel("shared");
  struct stat info {};
  ASSERT_EQ(stat("shared.lvl", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Saving someone else's level (as root may) must not hand the file to the saver.
TEST_F(SaveLevelTest, ReplacedFileKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  SaveLevel("theirs");
  ASSERT_EQ(chown("theirs.lvl", testsupport::NobodyUser, testsupport::NobodyGroup), 0);
  // Changes the content, so the final comparison proves that the second save really wrote the
  // file.
  SetCell(7, 7, GoldCode);
  SaveLevel("theirs");
  struct stat info {};
  ASSERT_EQ(stat("theirs.lvl", &info), 0);
  EXPECT_EQ(info.st_uid, testsupport::NobodyUser);
  EXPECT_EQ(info.st_gid, testsupport::NobodyGroup);
  EXPECT_EQ(ReadFile("theirs.lvl"), ExpectedBytes(Level));
}

TEST_F(SaveLevelTest, SymbolicLinkKeepsPointingAtTheReplacedFile) {
  ASSERT_EQ(mkdir("levels", 0755), 0);
  // Ten old bytes cannot pass for a level, so the later comparison shows that the target itself
  // was rewritten.
  testsupport::WriteFile("levels/real.lvl", Bytes(10, 1));
  ASSERT_EQ(symlink("levels/real.lvl", "link.lvl"), 0);
  SetCell(3, 3, GoldCode);
  SaveLevel("link");

  struct stat info {};
  // stat would follow the link and report a regular file even if the link were intact.
  ASSERT_EQ(lstat("link.lvl", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile("levels/real.lvl"), ExpectedBytes(Level));
  EXPECT_EQ(Entries("levels"), (std::vector<std::string>{"real.lvl"}));
}

}  // namespace
}  // namespace leveleditor
