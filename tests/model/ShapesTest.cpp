// The cells of rectangles, outlines and flood fills, against models written out
// here: a rectangle as every cell between its corners, a region as the fixed
// point of growing a set by its same-coded neighbours.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "LevelGrid.h"
#include "ObjectKind.h"
#include "Shapes.h"

namespace leveleditor {
namespace {

using CellSet = std::set<std::pair<int, int>>;

CellSet AsSet(const std::vector<Cell>& cells) {
  CellSet set;
  for (const Cell cell : cells) set.insert({cell.column, cell.row});
  return set;
}

struct RectangleCase {
  Cell a;
  Cell b;
  std::size_t filled;
  std::size_t outline;
};

void PrintTo(const RectangleCase& c, std::ostream* out) {
  *out << "(" << c.a.column << "," << c.a.row << ")-(" << c.b.column << "," << c.b.row << ")";
}

// clang-format off
const RectangleCase RectangleCases[] = {
    {{5, 5}, {5, 5}, 1, 1},          // one cell
    {{3, 4}, {12, 4}, 10, 10},       // one row: a line
    {{7, 2}, {7, 30}, 29, 29},       // one column
    {{2, 3}, {3, 4}, 4, 4},          // two by two: all outline
    {{10, 10}, {14, 13}, 20, 14},    // dragged right and down
    {{14, 13}, {10, 10}, 20, 14},    // left and up
    {{14, 10}, {10, 13}, 20, 14},    // left and down
    {{10, 13}, {14, 10}, 20, 14},    // right and up
    {{1, 1}, {66, 38}, 2508, 204},   // the whole inside
    {{0, 0}, {67, 39}, 2720, 212},   // the whole grid: its outline is the border ring
};
// clang-format on

class RectangleTest : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleTest, CoversTheCellsBetweenTheCornersEachOnce) {
  const RectangleCase& c = GetParam();
  const std::vector<Cell> filled = FilledRectangle(c.a, c.b);
  const std::vector<Cell> outline = RectangleOutline(c.a, c.b);
  EXPECT_EQ(filled.size(), c.filled);
  EXPECT_EQ(outline.size(), c.outline);
  EXPECT_EQ(AsSet(filled).size(), filled.size()) << "a cell twice";
  EXPECT_EQ(AsSet(outline).size(), outline.size()) << "a cell twice";
  const int left = std::min(c.a.column, c.b.column), right = std::max(c.a.column, c.b.column);
  const int top = std::min(c.a.row, c.b.row), bottom = std::max(c.a.row, c.b.row);
  CellSet expectedFilled, expectedOutline;
  for (int column = 0; column < GridColumns; ++column) {
    for (int row = 0; row < GridRows; ++row) {
      if (column < left || column > right || row < top || row > bottom) continue;
      expectedFilled.insert({column, row});
      if (column == left || column == right || row == top || row == bottom) expectedOutline.insert({column, row});
    }
  }
  EXPECT_EQ(AsSet(filled), expectedFilled);
  EXPECT_EQ(AsSet(outline), expectedOutline);
}

INSTANTIATE_TEST_SUITE_P(Corners, RectangleTest, testing::ValuesIn(RectangleCases));

TEST(NearestGridCell, ClampsEachCoordinate) {
  EXPECT_EQ(NearestGridCell({-5, 10}), (Cell{0, 10}));
  EXPECT_EQ(NearestGridCell({70, -1}), (Cell{67, 0}));
  EXPECT_EQ(NearestGridCell({68, 40}), (Cell{67, 39}));
  EXPECT_EQ(NearestGridCell({33, 22}), (Cell{33, 22}));
}

// The region by another road: grow {start} by every same-coded edge neighbour of
// a cell in it until nothing is added.
CellSet RegionModel(const LevelGrid& grid, Cell start) {
  CellSet region{{start.column, start.row}};
  const CellCode code = grid.Get(start);
  for (bool grew = true; grew;) {
    grew = false;
    for (int column = 0; column < GridColumns; ++column) {
      for (int row = 0; row < GridRows; ++row) {
        if (region.contains({column, row}) || grid.Get({column, row}) != code) continue;
        const bool touches = region.contains({column - 1, row}) || region.contains({column + 1, row}) ||
                             region.contains({column, row - 1}) || region.contains({column, row + 1});
        if (touches) {
          region.insert({column, row});
          grew = true;
        }
      }
    }
  }
  return region;
}

TEST(FloodRegion, FillsTheInsideOfTheRingButNotTheRing) {
  LevelGrid grid;
  grid.Reset();
  EXPECT_EQ(FloodRegion(grid, {30, 20}).size(), 2508u);
  EXPECT_EQ(FloodRegion(grid, {0, 0}).size(), 212u);  // the border ring is one region
  EXPECT_TRUE(FloodRegion(grid, {-1, 3}).empty());
}

TEST(FloodRegion, StopsAtWallsAndIgnoresDiagonals) {
  LevelGrid grid;
  grid.Reset();
  // A walled room of 3 x 2 inside, and a cell touching it only at a corner.
  for (const Cell wall : RectangleOutline({10, 10}, {14, 13})) grid.Set(wall, WallCode);
  grid.Set({15, 14}, GoldCode);
  const CellSet room = AsSet(FloodRegion(grid, {12, 11}));
  EXPECT_EQ(room, (CellSet{{11, 11}, {12, 11}, {13, 11}, {11, 12}, {12, 12}, {13, 12}}));
  EXPECT_EQ(AsSet(FloodRegion(grid, {15, 14})), (CellSet{{15, 14}}));
}

TEST(FloodRegion, AgreesWithTheModelOnRandomLevels) {
  std::mt19937 random(2412);
  for (int trial = 0; trial < 40; ++trial) {
    LevelGrid grid;
    // Two kinds only, so that regions are large and winding.
    std::bernoulli_distribution wall(trial % 2 == 0 ? 0.3 : 0.55);
    for (int column = 0; column < GridColumns; ++column) {
      for (int row = 0; row < GridRows; ++row) grid.Set({column, row}, wall(random) ? WallCode : EmptyCode);
    }
    const Cell start{std::uniform_int_distribution<int>(0, GridColumns - 1)(random),
                     std::uniform_int_distribution<int>(0, GridRows - 1)(random)};
    const std::vector<Cell> region = FloodRegion(grid, start);
    EXPECT_EQ(AsSet(region).size(), region.size()) << "a cell twice, trial " << trial;
    EXPECT_EQ(AsSet(region), RegionModel(grid, start)) << "trial " << trial;
  }
}

}  // namespace
}  // namespace leveleditor
