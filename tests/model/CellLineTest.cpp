#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "CellLine.h"

namespace leveleditor {
namespace {

std::vector<Cell> LineCells(Cell from, Cell to) {
  std::vector<Cell> cells;
  ForEachGridCellOnLine(from, to, [&](Cell c) { cells.push_back(c); });
  return cells;
}

bool Touching(Cell a, Cell b) { return std::abs(a.column - b.column) <= 1 && std::abs(a.row - b.row) <= 1; }

TEST(CellLine, SingleCellAndStraightLines) {
  EXPECT_EQ(LineCells({3, 4}, {3, 4}), (std::vector<Cell>{{3, 4}}));
  EXPECT_EQ(LineCells({1, 2}, {4, 2}), (std::vector<Cell>{{1, 2}, {2, 2}, {3, 2}, {4, 2}}));
  EXPECT_EQ(LineCells({7, 3}, {7, 0}), (std::vector<Cell>{{7, 3}, {7, 2}, {7, 1}, {7, 0}}));
  EXPECT_EQ(LineCells({0, 0}, {3, 3}), (std::vector<Cell>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(CellLine, ShallowLineStepsOncePerColumn) {
  EXPECT_EQ(LineCells({0, 0}, {4, 2}), (std::vector<Cell>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
}

// Random lines inside the grid: from `from` to `to` in order, every step to a
// touching cell, one cell per step along the longer axis.
TEST(CellLine, RandomLinesAreConnectedAndIncludeBothEnds) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> column(0, GridColumns - 1), row(0, GridRows - 1);
  for (int n = 0; n < 2000; ++n) {
    const Cell from{column(random), row(random)}, to{column(random), row(random)};
    const std::vector<Cell> cells = LineCells(from, to);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), from);
    EXPECT_EQ(cells.back(), to);
    const int span = std::max(std::abs(to.column - from.column), std::abs(to.row - from.row));
    EXPECT_EQ(static_cast<int>(cells.size()), span + 1);
    for (std::size_t i = 1; i < cells.size(); ++i) ASSERT_TRUE(Touching(cells[i - 1], cells[i]));
  }
}

TEST(CellLine, OnlyTheStretchOverTheGridIsVisited) {
  // From left of the grid into it: the cells from column 0 on.
  EXPECT_EQ(LineCells({-3, 5}, {2, 5}), (std::vector<Cell>{{0, 5}, {1, 5}, {2, 5}}));
  // Wholly outside.
  EXPECT_TRUE(LineCells({-5, -5}, {-1, -20}).empty());
  EXPECT_TRUE(LineCells({70, 0}, {90, 39}).empty());
  // Across the whole grid from far outside on both sides: one row's 68 cells.
  const std::vector<Cell> across = LineCells({INT_MIN / 2, 10}, {INT_MAX / 2, 10});
  ASSERT_EQ(across.size(), 68u);
  EXPECT_EQ(across.front(), (Cell{0, 10}));
  EXPECT_EQ(across.back(), (Cell{67, 10}));
}

TEST(CellLine, ExtremeEndsStayInTheGridAndConnected) {
  const Cell ends[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MAX, 0}, {30, 20}, {-1, 40}};
  for (Cell a : ends) {
    for (Cell b : ends) {
      const std::vector<Cell> cells = LineCells(a, b);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        ASSERT_TRUE(IsInGrid(cells[i]));
        if (i > 0) {
          ASSERT_TRUE(Touching(cells[i - 1], cells[i]));
        }
      }
    }
  }
}

}  // namespace
}  // namespace leveleditor
