// Writing a level only where its name is free: whatever already has the name, in
// whatever form, stays exactly as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "FileContents.h"
#include "IoError.h"
#include "LevelFiles.h"
#include "LevelGrid.h"
#include "SaveLevel.h"
#include "ScratchDirectory.h"

namespace leveleditor {
namespace {

using testing::ExpectedBytes;
using testsupport::Entries;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;

// Reset gives the grid its defined starting content without touching the global level.
LevelGrid BlankGrid() {
  LevelGrid grid;
  grid.Reset();
  return grid;
}

// The directory listing also proves that no temporary file stays behind beside the new level.
TEST(CreateLevelFileTest, WritesTheLevelUnderAFreeName) {
  ScratchDirectory scratch;
  const std::string path = scratch / "fresh.lvl";
  const LevelGrid grid = BlankGrid();
  CreateLevelFile(path, grid);
  EXPECT_EQ(ReadFile(path), ExpectedBytes(grid));
  EXPECT_EQ(Entries(scratch.Path()), (std::vector<std::string>{"fresh.lvl"}));
}

// One way for the name to be occupied; `what` serves the failure messages and the printed
// parameter.
struct TakenName {
  const char* what;
  std::function<void(const ScratchDirectory&)> make;  // puts something at "taken.lvl"
};

// GoogleTest finds this by argument-dependent lookup and would otherwise print the parameter as
// raw bytes.
void PrintTo(const TakenName& taken, std::ostream* os) { *os << taken.what; }

class CreateOverTakenName : public ::testing::TestWithParam<TakenName> {};

TEST_P(CreateOverTakenName, IsRefusedAndLeavesItAsItWas) {
  ScratchDirectory scratch;
  // This is the target for the "link to a level" case, so a write that followed the link would
  // change these bytes and show in the snapshot.
  scratch.Write("other.lvl", "other's bytes");
  GetParam().make(scratch);
  const std::string path = scratch / "taken.lvl";
  struct stat before {};
  // lstat looks at the name itself; stat would follow a link, and would fail on the dangling one.
  ASSERT_EQ(lstat(path.c_str(), &before), 0);
  const auto entriesBefore = Entries(scratch.Path());
  const auto snapshotBefore = scratch.Snapshot();

  try {
    CreateLevelFile(path, BlankGrid());
    ADD_FAILURE() << "replaced " << GetParam().what;
  } catch (const EInOutError& error) {
    // EEXIST becomes error number 80, while the errno stays readable beside it.
    EXPECT_EQ(error.ErrorCode(), 80);
    EXPECT_EQ(error.SystemErrno(), EEXIST);
    EXPECT_EQ(error.what(), IoErrorText(80));
  }

  struct stat after {};
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  // An unchanged inode rules out a replacement with equal content, and st_mode covers the file
  // type as well as the permission bits.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Entries(scratch.Path()), entriesBefore);  // a dangling link's target is not made
  EXPECT_EQ(scratch.Snapshot(), snapshotBefore);      // nor is anything written through a link
}

// The link targets are relative, so they resolve inside the scratch directory. An ASSERT in these
// lambdas leaves only the lambda; if nothing was made, the test body's first lstat assertion stops
// the test.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CreateOverTakenName,
    ::testing::Values(
        TakenName{"a level", [](const ScratchDirectory& s) { s.Write("taken.lvl", "old level"); }},
        TakenName{"a link to a level",
                  [](const ScratchDirectory& s) { ASSERT_EQ(symlink("other.lvl", (s / "taken.lvl").c_str()), 0); }},
        TakenName{"a dangling link",
                  [](const ScratchDirectory& s) { ASSERT_EQ(symlink("nothing.lvl", (s / "taken.lvl").c_str()), 0); }},
        TakenName{"a FIFO", [](const ScratchDirectory& s) { ASSERT_EQ(mkfifo((s / "taken.lvl").c_str(), 0644), 0); }},
        TakenName{"a directory",
                  [](const ScratchDirectory& s) { ASSERT_EQ(mkdir((s / "taken.lvl").c_str(), 0755), 0); }}));

}  // namespace
}  // namespace leveleditor
