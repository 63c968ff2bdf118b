// A set of levels: version order as `ls -v` sorts, the next free numbered name,
// and the level file before or after a level in its folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "IoError.h"
#include "LevelSet.h"
#include "ScratchDirectory.h"
#include "Subprocess.h"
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

}  // namespace
}  // namespace leveleditor
