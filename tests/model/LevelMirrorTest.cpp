// Mirror images of a level: each cell goes to its mirrored place, twice gives the
// level back, and both mirrors together turn it by 180 degrees.

#include <gtest/gtest.h>

#include <random>

#include "GridGeometry.h"
#include "LevelGrid.h"
#include "LevelMirror.h"
#include "ObjectKind.h"

namespace leveleditor {
namespace {

// A level of random kinds, so that no mirror can pass by symmetry.
LevelGrid RandomLevel(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> kind(0, ObjectKinds.size() - 1);
  LevelGrid grid;
  for (int column = 0; column < GridColumns; ++column) {
    for (int row = 0; row < GridRows; ++row) grid.Set({column, row}, ObjectKinds[kind(random)].code);
  }
  return grid;
}

TEST(LevelMirror, LeftRightMovesEachCellToTheMirroredColumn) {
  LevelGrid grid;
  grid.Reset();
  grid.Set({1, 5}, GoldCode);
  grid.Set({2, 6}, SnakeCode);
  const LevelGrid mirrored = MirroredLeftRight(grid);
  EXPECT_EQ(mirrored.Get({66, 5}), GoldCode);
  EXPECT_EQ(mirrored.Get({65, 6}), SnakeCode);
  EXPECT_EQ(mirrored.Get({1, 5}), EmptyCode);
  const LevelGrid random = RandomLevel(1);
  const LevelGrid randomMirrored = MirroredLeftRight(random);
  random.ForEachCell([&](Cell cell, CellCode code) {
    ASSERT_EQ(randomMirrored.Get({GridColumns - 1 - cell.column, cell.row}), code) << cell.column << "," << cell.row;
  });
}

TEST(LevelMirror, TopBottomMovesEachCellToTheMirroredRow) {
  LevelGrid grid;
  grid.Reset();
  grid.Set({7, 1}, GoldCode);
  const LevelGrid mirrored = MirroredTopBottom(grid);
  EXPECT_EQ(mirrored.Get({7, 38}), GoldCode);
  EXPECT_EQ(mirrored.Get({7, 1}), EmptyCode);
  const LevelGrid random = RandomLevel(2);
  const LevelGrid randomMirrored = MirroredTopBottom(random);
  random.ForEachCell([&](Cell cell, CellCode code) {
    ASSERT_EQ(randomMirrored.Get({cell.column, GridRows - 1 - cell.row}), code) << cell.column << "," << cell.row;
  });
}

TEST(LevelMirror, TwiceGivesTheLevelBackAndBothTurnItHalfway) {
  for (unsigned seed = 3; seed < 8; ++seed) {
    const LevelGrid grid = RandomLevel(seed);
    EXPECT_EQ(MirroredLeftRight(MirroredLeftRight(grid)), grid);
    EXPECT_EQ(MirroredTopBottom(MirroredTopBottom(grid)), grid);
    EXPECT_NE(MirroredLeftRight(grid), grid);
    const LevelGrid turned = MirroredTopBottom(MirroredLeftRight(grid));
    EXPECT_EQ(turned, MirroredLeftRight(MirroredTopBottom(grid)));
    grid.ForEachCell([&](Cell cell, CellCode code) {
      ASSERT_EQ(turned.Get({GridColumns - 1 - cell.column, GridRows - 1 - cell.row}), code);
    });
  }
}

}  // namespace
}  // namespace leveleditor
