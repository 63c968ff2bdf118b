// Generated levels through lvl: the text form is lossless, and stats and diff
// agree with the cells the test put in.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "LevelFileFormat.h"
#include "LevelGrid.h"
#include "LvlProcess.h"
#include "TestLevel.h"

namespace leveleditor::lvltest {
namespace {

// Each seed stands for one generated level, and the tests run lvl as a child process on it inside
// a scratch directory. What lvl prints or writes is compared whole with text, bytes or counts
// worked out from the level in memory, so a single wrong cell or character fails the test. The
// blank-level test needs no seed and takes its expected bytes from the editor's own encoder.
constexpr std::uint32_t Seeds[] = {1, 2, 3, 5, 8, 13, 21, 34};

TEST(LvlRoundTrip, MakeOfShowGivesBackTheFile) {
  ScratchDirectory scratch;
  for (const std::uint32_t seed : Seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const TestLevel level = TestLevel::Random(seed);
    scratch.Write("level.lvl", level.Bytes());

    const LvlResult shown = RunLvl({"show", "level.lvl"}, scratch.Path());
    // ASSERT leaves the whole test, so a failed run is not followed by comparisons of its output,
    // and later seeds are not tried.
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, level.Text());

    // make is fed what show really printed, not level.Text(), so the two commands are tested as a
    // pair.
    scratch.Write("level.txt", shown.out);
    const LvlResult made = RunLvl({"make", "level.txt", "again.lvl"}, scratch.Path());
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(scratch.Read("again.lvl"), level.Bytes());

    // The same through the standard streams, from text with Windows line ends.
    const LvlResult piped = RunLvl({"make", "-", "-"}, scratch.Path(), level.Text("\r\n"));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, level.Bytes());
  }
}

TEST(LvlRoundTrip, StatsCountsEveryCell) {
  ScratchDirectory scratch;
  for (const std::uint32_t seed : Seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const TestLevel level = TestLevel::Random(seed);
    std::array<int, 4> counts{};  // wall, gold, snake, empty
    for (int row = 0; row < Rows; ++row) {
      for (int column = 0; column < Columns; ++column) {
        const std::int32_t code = level.Get(column, row);
        // Code 13 falls through the first two comparisons to index 2; any code other than 9, 5 and
        // 13 is counted as empty.
        ++counts[code == 9 ? 0 : code == 5 ? 1 : code == 13 ? 2 : 3];
      }
    }
    const LvlResult stats = RunLvl({"stats", "-"}, scratch.Path(), level.Bytes());
    ASSERT_EQ(stats.status, 0) << stats.err;
    EXPECT_EQ(stats.out, "standard input: wall " + std::to_string(counts[0]) + ", gold " + std::to_string(counts[1]) +
                             ", snake " + std::to_string(counts[2]) + ", empty " + std::to_string(counts[3]) + "\n");
  }
}

TEST(LvlRoundTrip, DiffListsExactlyTheChangedCells) {
  ScratchDirectory scratch;
  // Indexed by cell code. The gaps stay null and must not be appended to a string, so the levels
  // may hold only 0, 5, 9 and 13.
  const char* names[14] = {};
  names[0] = "empty";
  names[5] = "gold";
  names[9] = "wall";
  names[13] = "snake";
  for (const std::uint32_t seed : Seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const TestLevel a = TestLevel::Random(seed);
    // Offsets 1001 to 1034 lie outside Seeds, so b never shares a seed with any a.
    const TestLevel b = TestLevel::Random(seed + 1000);
    std::string expected;
    // Rows form the outer loop because the output is compared as one string, which fixes the order
    // of its lines.
    for (int row = 0; row < Rows; ++row) {
      for (int column = 0; column < Columns; ++column) {
        if (a.Get(column, row) == b.Get(column, row)) continue;
        expected += "column " + std::to_string(column) + ", row " + std::to_string(row) + ": " +
                    names[a.Get(column, row)] + " -> " + names[b.Get(column, row)] + "\n";
      }
    }
    scratch.Write("a.lvl", a.Bytes());
    scratch.Write("b.lvl", b.Bytes());
    const LvlResult diff = RunLvl({"diff", "a.lvl", "b.lvl"}, scratch.Path());
    EXPECT_EQ(diff.out, expected);
    EXPECT_EQ(diff.err, "");
    // Status 1 reports differences here, so err is checked separately to tell them from trouble.
    EXPECT_EQ(diff.status, expected.empty() ? 0 : 1);
  }
}

// new writes what the editor starts from: the grid as its reset leaves it, in the
// bytes the editor's writer makes of it.
TEST(LvlRoundTrip, NewIsTheEditorsBlankLevel) {
  ScratchDirectory scratch;
  LevelGrid grid;
  grid.Reset();
  const LevelFileBytes expected = EncodeLevel(grid);
  const LvlResult result = RunLvl({"new", "-"}, scratch.Path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace leveleditor::lvltest
