// The level API over the file writer: WriteLevelFile, CreateLevelFile, SaveLevel
// and SaveFileContents write their bytes to the file meant, each in its mode of
// the writer, and turn a failure of the writer into EInOutError: its errno,
// numbered as IoErrorFromErrno numbers it, or, for a name that leads to no regular
// file, EInOutError::NotRegularFile. A failure changes neither the level nor the
// folder. What the writer decides, and why, is tested in tests/filewriter; the
// numbers and their texts in IoErrorTest.cpp.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "FileContents.h"
#include "IoError.h"
#include "LevelFiles.h"
#include "LevelGrid.h"
#include "ObjectKind.h"
#include "SaveLevel.h"
#include "ScratchDirectory.h"

namespace leveleditor {
namespace {

using testing::ExpectedBytes;
using testsupport::InodeOf;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WorkingDirectory;
using Bytes = std::vector<std::uint8_t>;

enum class Api { WriteLevelFile, CreateLevelFile, SaveLevel, SaveFileContents };

// What has the file's name before the call.
enum class Before { Nothing, OwnFile, Fifo, Directory };

struct ApiCase {
  const char* name;
  Api api;
  WriteMode mode;      // SaveFileContents' mode; the other calls choose their own
  const char* target;  // the path passed, or SaveLevel's level name
  const char* file;    // the file that `target` names
  Before before;
  int errnum;  // 0: the bytes are written; else the errno behind the error thrown
  bool notRegularFile;
  int errorCode;  // the error's number
};

void PrintTo(const ApiCase& c, std::ostream* os) { *os << c.name; }

const Bytes OldBytes = {'o', 'l', 'd'};
// What SaveFileContents writes: a picture of one black pixel, as lvl render writes one.
const Bytes Picture = {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 0, 0, 0};

// The bytes that the call of `c` writes: the program-wide level's, or Picture.
Bytes Written(const ApiCase& c) { return c.api == Api::SaveFileContents ? Picture : ExpectedBytes(Level); }

// Whether the call replaces an existing file by a new one (the writer's Replace)
// rather than writing it in place.
bool Replaces(const ApiCase& c) { return c.api != Api::SaveFileContents || c.mode == WriteMode::Replace; }

void Invoke(const ApiCase& c) {
  switch (c.api) {
    case Api::WriteLevelFile: WriteLevelFile(c.target, Level); break;
    case Api::CreateLevelFile: CreateLevelFile(c.target, Level); break;
    case Api::SaveLevel: SaveLevel(c.target); break;
    case Api::SaveFileContents: SaveFileContents(c.target, Picture, c.mode); break;
  }
}

class SaveLevelErrorTest : public ::testing::TestWithParam<ApiCase> {
 protected:
  void SetUp() override {
    ResetLevel();
    SetCell(5, 2, GoldCode);
  }
  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
};

TEST_P(SaveLevelErrorTest, WritesTheFileOrThrowsTheWritersError) {
  const ApiCase& c = GetParam();
  switch (c.before) {
    case Before::Nothing: break;
    case Before::OwnFile: testsupport::WriteFile(c.file, OldBytes); break;
    case Before::Fifo: ASSERT_EQ(mkfifo(c.file, 0644), 0); break;
    case Before::Directory: ASSERT_EQ(mkdir(c.file, 0755), 0); break;
  }
  const ino_t inodeBefore = InodeOf(c.file);
  const auto snapshotBefore = scratch.Snapshot();
  const LevelGrid levelBefore = Level;

  if (c.errnum == 0) {
    try {
      Invoke(c);
    } catch (const EInOutError& error) {
      FAIL() << "threw " << error.ErrorCode() << " (errno " << error.SystemErrno() << ")";
    }
    const Bytes written = Written(c);
    EXPECT_EQ(ReadFile(c.file), written);
    if (c.before == Before::OwnFile) {
      EXPECT_EQ(InodeOf(c.file) != inodeBefore, Replaces(c)) << "the writer was asked for the other mode";
    }
    auto expected = snapshotBefore;
    expected[c.file] = std::string(written.begin(), written.end());
    EXPECT_EQ(scratch.Snapshot(), expected) << "something else was written";
  } else {
    try {
      Invoke(c);
      ADD_FAILURE() << "did not throw";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode(), c.errorCode);
      EXPECT_EQ(error.SystemErrno(), c.errnum);
      EXPECT_EQ(error.IsNotRegularFile(), c.notRegularFile);
      EXPECT_EQ(error.what(), IoErrorText(c.errorCode));
    }
    EXPECT_EQ(scratch.Snapshot(), snapshotBefore);
  }
  EXPECT_TRUE(Level == levelBefore) << "the level changed";
}

constexpr int ErrorFileExists = 80;            // ERROR_FILE_EXISTS
constexpr WriteMode Own = WriteMode::Replace;  // for the calls that choose their mode themselves

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Calls, SaveLevelErrorTest,
    ::testing::Values(
        ApiCase{"WriteLevelFileNewFile", Api::WriteLevelFile, Own, "fresh.lvl", "fresh.lvl", Before::Nothing,
                0, false, 0},
        ApiCase{"WriteLevelFileReplaces", Api::WriteLevelFile, Own, "old.lvl", "old.lvl", Before::OwnFile,
                0, false, 0},
        ApiCase{"WriteLevelFileFifo", Api::WriteLevelFile, Own, "fifo.lvl", "fifo.lvl", Before::Fifo,
                EACCES, true, ErrorAccessDenied},
        ApiCase{"WriteLevelFileDirectory", Api::WriteLevelFile, Own, "dir.lvl", "dir.lvl", Before::Directory,
                EISDIR, false, ErrorAccessDenied},
        ApiCase{"WriteLevelFileMissingFolder", Api::WriteLevelFile, Own, "missing/x.lvl", "missing/x.lvl",
                Before::Nothing, ENOENT, false, ErrorPathNotFound},
        ApiCase{"CreateLevelFileNewFile", Api::CreateLevelFile, Own, "fresh.lvl", "fresh.lvl", Before::Nothing,
                0, false, 0},
        ApiCase{"CreateLevelFileTaken", Api::CreateLevelFile, Own, "old.lvl", "old.lvl", Before::OwnFile,
                EEXIST, false, ErrorFileExists},
        ApiCase{"SaveLevelNewFile", Api::SaveLevel, Own, "Level001", "Level001.lvl", Before::Nothing,
                0, false, 0},
        ApiCase{"SaveLevelReplaces", Api::SaveLevel, Own, "Level001", "Level001.lvl", Before::OwnFile,
                0, false, 0},
        ApiCase{"SaveLevelFifo", Api::SaveLevel, Own, "fifo", "fifo.lvl", Before::Fifo,
                EACCES, true, ErrorAccessDenied},
        ApiCase{"SaveLevelMissingFolder", Api::SaveLevel, Own, "missing/Level001", "missing/Level001.lvl",
                Before::Nothing, ENOENT, false, ErrorPathNotFound},
        ApiCase{"SaveFileContentsInPlace", Api::SaveFileContents, WriteMode::InPlace, "picture.ppm", "picture.ppm",
                Before::OwnFile, 0, false, 0},
        ApiCase{"SaveFileContentsReplace", Api::SaveFileContents, WriteMode::Replace, "picture.ppm", "picture.ppm",
                Before::OwnFile, 0, false, 0},
        ApiCase{"SaveFileContentsCreateOnlyTaken", Api::SaveFileContents, WriteMode::CreateOnly, "picture.ppm",
                "picture.ppm", Before::OwnFile, EEXIST, false, ErrorFileExists},
        ApiCase{"SaveFileContentsFifo", Api::SaveFileContents, WriteMode::InPlace, "fifo.ppm", "fifo.ppm", Before::Fifo,
                EACCES, true, ErrorAccessDenied}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace leveleditor
