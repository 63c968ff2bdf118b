// A set of levels: version order as `ls -v` sorts, the next free numbered name,
// the level file before or after a level in its folder, the folder's level files
// with their stamps, and a level duplicated under the next free name.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileContents.h"
#include "IoError.h"
#include "LevelFileFormat.h"
#include "LevelSet.h"
#include "OtherUser.h"
#include "ScratchDirectory.h"
#include "Subprocess.h"
#include "TestLevel.h"
#include "VersionOrder.h"

namespace leveleditor {
namespace {

using testsupport::ScratchDirectory;

int Sign(int value) { return (value > 0) - (value < 0); }

struct OrderCase {
  const char* a;
  const char* b;
  int sign;  // of CompareVersionNames(a, b)
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << "'" << c.a << "' vs '" << c.b << "'"; }

// clang-format off
const OrderCase OrderCases[] = {
    {"Level2.lvl", "Level10.lvl", -1},
    {"Level09.lvl", "Level10.lvl", -1},
    {"Level010.lvl", "Level09.lvl", 1},
    {"Level001.lvl", "Level1.lvl", -1},   // equal numbers: their bytes decide
    {"Level1.lvl", "Level1.lvl", 0},
    {"Cave.lvl", "Cave2.lvl", -1},
    {"Level9.lvl", "Level9a.lvl", -1},
    {"Level~1.lvl", "Level.lvl", -1},     // "~" before even the end
    {"Level_1.lvl", "LevelA.lvl", 1},     // letters before other bytes
    {"a.lvl", "B.lvl", 1},
    {".hidden.lvl", "A.lvl", -1},         // hidden names first
    {"", ".", -1},
    {".", "..", -1},
    {"..", ".a", -1},
    {"x.tar.lvl", "x.lvl", 1},
    {"Level12345678901234567890.lvl", "Level12345678901234567891.lvl", -1},
};
// clang-format on

class VersionOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrderTest, ComparesAsLsV) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(Sign(CompareVersionNames(c.a, c.b)), c.sign);
  EXPECT_EQ(Sign(CompareVersionNames(c.b, c.a)), -c.sign);
}

INSTANTIATE_TEST_SUITE_P(Names, VersionOrderTest, testing::ValuesIn(OrderCases));

// The names of a numbered set with the traps of version order, sorted by
// CompareVersionNames and by `ls -v` in a folder that holds them.
TEST(VersionOrder, SortsAFolderAsLsVDoes) {
  const std::vector<std::string> names = {
      "Level1.lvl",   "Level2.lvl",    "Level10.lvl",  "Level010.lvl", "Level09.lvl",       "Level9.lvl",
      "level3.lvl",   "Level.lvl",     "Level~.lvl",   "Level-1.lvl",  "Level_2.lvl",       "Level1a.lvl",
      "Level1.2.lvl", "Level1.10.lvl", "Cave.lvl",     "Cave2.lvl",    "a.b.lvl",           "a.lvl",
      "Z.lvl",        "Level0.lvl",    "Level00.lvl",  "Level 5.lvl",  "Level\xc3\xa4.lvl", "x.tar.gz",
      "x.lvl.bak",    "Level1.lvl~",   "Level100.lvl", "Level99.lvl",  "Level1-rc1.lvl",    "Level1-rc10.lvl",
  };
  ScratchDirectory scratch;
  for (const std::string& name : names) scratch.Write(name, "");
  const std::string folder = scratch.Path().string();
  const testsupport::SubprocessResult listed = testsupport::RunSubprocess(
      [&] {
        ::setenv("LC_ALL", "C", 1);
        ::execlp("ls", "ls", "-1", "-v", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      },
      "", std::chrono::seconds(30));
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> byLs;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) byLs.push_back(line);

  std::vector<std::string> ours = names;
  std::sort(ours.begin(), ours.end(),
            [](const std::string& a, const std::string& b) { return CompareVersionNames(a, b) < 0; });
  EXPECT_EQ(ours, byLs);
}

struct NameCase {
  const char* name;
  std::set<std::string> taken;
  const char* next;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << "'" << c.name << "'"; }

// clang-format off
const NameCase NameCases[] = {
    {"Level001", {}, "Level002"},
    {"Level001", {"Level002", "Level003"}, "Level004"},
    {"Level001", {"Level003"}, "Level002"},
    {"Level9", {}, "Level10"},
    {"Level09", {}, "Level10"},
    {"Level0099", {}, "Level0100"},
    {"Level999", {}, "Level1000"},
    {"Level999", {"Level1000"}, "Level1001"},
    {"levels/Cave09", {}, "levels/Cave10"},
    {"levels2/Cave", {}, "levels2/Cave2"},
    {"Cave", {}, "Cave2"},
    {"Cave", {"Cave2", "Cave3"}, "Cave4"},
    {"Level001.lvl", {}, "Level002"},
    {"~/Level7", {"~/Level8"}, "~/Level9"},
    {"Level 1", {}, "Level 2"},
    {"12", {}, "13"},
    {"", {}, "2"},
    {"Level99999999999999999999", {}, "Level100000000000000000000"},
};
// clang-format on

class NextFreeNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(NextFreeNameTest, RaisesTheNumberPastTakenNames) {
  const NameCase& c = GetParam();
  std::vector<std::string> asked;
  const std::string next = NextFreeLevelName(c.name, [&](const std::string& name) {
    asked.push_back(name);
    return c.taken.contains(name);
  });
  EXPECT_EQ(next, c.next);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), next) << "the name given must be one asked about";
}

INSTANTIATE_TEST_SUITE_P(Names, NextFreeNameTest, testing::ValuesIn(NameCases));

// A folder of a numbered set with files between them that are no level files.
class NeighbourLevelFileTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Level1.lvl", "Level2.lvl", "Level10.lvl", "notes.txt", "Level3.lvl.bak", ".Level4.lvl",
                             "Level5.txt", "Level11.LVL", "Level20.lvl"}) {
      scratch_.Write(name, "x");
    }
    std::filesystem::create_directory(scratch_ / "Level6.lvl");
    std::filesystem::create_symlink("Level10.lvl", scratch_ / "Level12.lvl");
    std::filesystem::create_symlink("gone", scratch_ / "Level13.lvl");
    ::mkfifo((scratch_ / "Level14.lvl").c_str(), 0600);
  }

  std::optional<std::string> Neighbour(const std::string& name, SetDirection direction) const {
    const std::string folder = scratch_.Path().string() + "/";
    const std::optional<std::string> found = NeighbourLevelFile(folder + name, direction);
    if (!found) return std::nullopt;
    EXPECT_TRUE(found->starts_with(folder)) << *found;
    return found->substr(folder.size());
  }

  ScratchDirectory scratch_;
};

TEST_F(NeighbourLevelFileTest, StepsThroughTheLevelFilesInVersionOrder) {
  using enum SetDirection;
  EXPECT_EQ(Neighbour("Level1.lvl", Next), "Level2.lvl");
  EXPECT_EQ(Neighbour("Level2.lvl", Next), "Level10.lvl");
  EXPECT_EQ(Neighbour("Level10.lvl", Next), "Level12.lvl");  // a link to a level file counts
  EXPECT_EQ(Neighbour("Level12.lvl", Next), "Level20.lvl");  // no dangling link, FIFO or folder
  EXPECT_EQ(Neighbour("Level20.lvl", Next), std::nullopt);
  EXPECT_EQ(Neighbour("Level20.lvl", Previous), "Level12.lvl");
  EXPECT_EQ(Neighbour("Level10.lvl", Previous), "Level2.lvl");
  EXPECT_EQ(Neighbour("Level1.lvl", Previous), std::nullopt);
}

TEST_F(NeighbourLevelFileTest, StartsFromANameThatHasNoFileYet) {
  using enum SetDirection;
  EXPECT_EQ(Neighbour("Level3.lvl", Next), "Level10.lvl");
  EXPECT_EQ(Neighbour("Level3.lvl", Previous), "Level2.lvl");
  EXPECT_EQ(Neighbour("Level0.lvl", Next), "Level1.lvl");
  EXPECT_EQ(Neighbour("Level99.lvl", Previous), "Level20.lvl");
}

TEST_F(NeighbourLevelFileTest, KeepsARelativeFolderPartAndReadsTheCurrentFolder) {
  testsupport::WorkingDirectory inside(scratch_.Path());
  EXPECT_EQ(NeighbourLevelFile("Level1.lvl", SetDirection::Next), "Level2.lvl");
  std::filesystem::create_directory("sub");
  testsupport::WorkingDirectory inSub("sub");
  EXPECT_EQ(NeighbourLevelFile("../Level2.lvl", SetDirection::Next), "../Level10.lvl");
  EXPECT_EQ(NeighbourLevelFile("Level2.lvl", SetDirection::Next), std::nullopt);
}

TEST_F(NeighbourLevelFileTest, AFolderThatCannotBeReadIsAnError) {
  EXPECT_THROW(NeighbourLevelFile((scratch_ / "missing/Level1.lvl").string(), SetDirection::Next), EInOutError);
}

// The folder's level files are the ones Ctrl+Page Down steps to, in its order.
TEST_F(NeighbourLevelFileTest, ListsTheLevelFilesAsTheStepsGo) {
  std::vector<std::string> listed;
  for (const LevelFileEntry& entry : LevelFilesOf(scratch_.Path().string())) listed.push_back(entry.name);
  std::vector<std::string> stepped{"Level1.lvl"};
  while (const std::optional<std::string> next = Neighbour(stepped.back(), SetDirection::Next))
    stepped.push_back(*next);
  EXPECT_EQ(listed, stepped);
  EXPECT_EQ(listed,
            (std::vector<std::string>{"Level1.lvl", "Level2.lvl", "Level10.lvl", "Level12.lvl", "Level20.lvl"}));
  EXPECT_THROW(LevelFilesOf((scratch_ / "missing").string()), EInOutError);
}

// A stamp is the file's (a link's target's) identity, length and times, and
// changes when the file is written; nothing for what is no level file of the set.
TEST_F(NeighbourLevelFileTest, StampsTellVersionsApart) {
  const std::string folder = scratch_.Path().string();
  const std::optional<FileStamp> before = LevelFileStampOf(folder, "Level10.lvl");
  ASSERT_TRUE(before.has_value());
  struct stat info {};
  ASSERT_EQ(::stat((scratch_ / "Level10.lvl").c_str(), &info), 0);
  EXPECT_EQ(before->inode, info.st_ino);
  EXPECT_EQ(before->size, 1);
  EXPECT_EQ(LevelFileStampOf(folder, "Level12.lvl"), before) << "a link's stamp is its target's";
  for (const char* none :
       {"Level13.lvl", "Level14.lvl", "Level6.lvl", ".Level4.lvl", "notes.txt", "gone.lvl", "../x.lvl"}) {
    EXPECT_EQ(LevelFileStampOf(folder, none), std::nullopt) << none;
  }
  scratch_.Write("Level10.lvl", "xy");
  EXPECT_NE(LevelFileStampOf(folder, "Level10.lvl"), before);
  const auto listed = LevelFilesOf(folder);
  const auto tenth = std::find_if(listed.begin(), listed.end(), [](const auto& e) { return e.name == "Level10.lvl"; });
  ASSERT_NE(tenth, listed.end());
  EXPECT_EQ(tenth->stamp, LevelFileStampOf(folder, "Level10.lvl"));
}

struct DuplicateCase {
  const char* from;
  std::vector<const char*> present;  // besides `from`; a name ending in "@" is a dangling link
  const char* copy;
};

class DuplicateLevelTest : public testing::TestWithParam<DuplicateCase> {};

const DuplicateCase DuplicateCases[] = {
    {"Level001.lvl", {}, "Level002.lvl"},
    {"Level001.lvl", {"Level002.lvl", "Level003.lvl"}, "Level004.lvl"},
    {"Level001.lvl", {"Level002.lvl@"}, "Level003.lvl"},  // as Ctrl+N, a dangling link is taken
    {"Level009.lvl", {}, "Level010.lvl"},
    {"Cave.lvl", {}, "Cave2.lvl"},
    {"Level999.lvl", {}, "Level1000.lvl"},
};

// Ctrl+D's copy: the next free name of the set, the level's bytes, nothing else
// written or replaced.
TEST_P(DuplicateLevelTest, WritesTheLevelUnderTheNextFreeName) {
  const DuplicateCase& c = GetParam();
  ScratchDirectory scratch;
  const testsupport::TestLevel level = testsupport::TestLevel::Random(7);
  scratch.Write(c.from, level.Bytes());
  for (std::string name : c.present) {
    if (name.ends_with('@')) {
      std::filesystem::create_symlink("gone", scratch / name.substr(0, name.size() - 1));
    } else {
      scratch.Write(name, "other");
    }
  }
  const std::vector<std::string> before = testsupport::Entries(scratch.Path());
  LevelGrid grid;
  for (int r = 0; r < GridRows; ++r) {
    for (int c2 = 0; c2 < GridColumns; ++c2) grid.Set({c2, r}, level.Get(c2, r));
  }
  std::string tried;
  const std::string copy = DuplicateLevel(scratch.Path().string(), c.from, grid, tried);
  EXPECT_EQ(copy, c.copy);
  EXPECT_EQ(tried, scratch.Path().string() + "/" + c.copy);
  EXPECT_EQ(scratch.Read(copy), level.Bytes());
  std::vector<std::string> after = testsupport::Entries(scratch.Path());
  std::erase(after, copy);
  EXPECT_EQ(after, before) << "nothing else written or removed";
  for (std::string name : c.present) {
    if (!name.ends_with('@')) {
      EXPECT_EQ(scratch.Read(name), "other") << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DuplicateLevelTest, testing::ValuesIn(DuplicateCases));

// On a full disk the copy fails with the disk's error and leaves nothing: the
// folder holds what it held, the level its bytes.
TEST(DuplicateLevelFailure, AFullDiskLeavesNothing) {
  ScratchDirectory scratch;
  if (const std::string why = testsupport::MountSmallTmpfs(scratch / "full"); !why.empty()) GTEST_SKIP() << why;
  const testsupport::TestLevel level = testsupport::TestLevel::Random(3);
  scratch.Write("full/Level001.lvl", level.Bytes());
  const std::vector<std::string> before = testsupport::Entries(scratch / "full");
  LevelGrid grid;
  grid.Reset();
  std::string tried;
  try {
    DuplicateLevel((scratch / "full").string(), "Level001.lvl", grid, tried);
    ADD_FAILURE() << "a copy reported written on a full disk";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.SystemErrno(), ENOSPC);
  }
  EXPECT_EQ(testsupport::Entries(scratch / "full"), before);
  EXPECT_EQ(scratch.Read("full/Level001.lvl"), level.Bytes());
  EXPECT_EQ(::umount((scratch / "full").c_str()), 0);
}

// In a sticky folder that others write to, names that another user's file, a
// FIFO or a link already has are passed over, never written through or
// replaced, also by root; where permission bits forbid the folder, nothing is
// written and the error is the refusal.
TEST(DuplicateLevelFailure, PassesOverPlantedNamesAndRespectsPermissions) {
  ScratchDirectory scratch;
  const std::filesystem::path shared = scratch / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  scratch.Write("shared/Level001.lvl", testsupport::TestLevel::Blank().Bytes());
  scratch.Write("shared/Level002.lvl", "theirs");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((shared / "Level002.lvl").c_str(), testsupport::NobodyUser, testsupport::NobodyGroup), 0);
  }
  ASSERT_EQ(::mkfifo((shared / "Level003.lvl").c_str(), 0600), 0);
  scratch.Write("target", "target");
  std::filesystem::create_symlink(scratch / "target", shared / "Level004.lvl");
  LevelGrid grid;
  grid.Reset();
  std::string tried;
  EXPECT_EQ(DuplicateLevel(shared.string(), "Level001.lvl", grid, tried), "Level005.lvl");
  EXPECT_EQ(scratch.Read("shared/Level002.lvl"), "theirs");
  EXPECT_EQ(scratch.Read("target"), "target");

  // A folder the writer may not write into: as nobody where the tests run as root.
  const std::filesystem::path closed = scratch / "closed";
  std::filesystem::create_directory(closed);
  scratch.Write("closed/Level001.lvl", "level");
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  const std::string outcome = testsupport::RunInChild(testsupport::NobodyIfRoot(), [&]() -> std::string {
    std::string attempted;
    try {
      DuplicateLevel(closed.string(), "Level001.lvl", grid, attempted);
      return "a copy reported written into a folder that may not be written";
    } catch (const EInOutError& error) {
      return error.SystemErrno() == EACCES ? "" : "errno " + std::to_string(error.SystemErrno());
    }
  });
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(testsupport::Entries(closed), std::vector<std::string>{"Level001.lvl"});
  ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
}

// A folder the copy cannot be written to: the error, with the file that was tried.
TEST(DuplicateLevelFailure, ReportsTheFileItTried) {
  ScratchDirectory scratch;
  LevelGrid grid;
  grid.Reset();
  std::string tried;
  EXPECT_THROW(DuplicateLevel((scratch / "missing").string(), "Level001.lvl", grid, tried), EInOutError);
  EXPECT_EQ(tried, (scratch / "missing").string() + "/Level002.lvl");
}

}  // namespace
}  // namespace leveleditor
