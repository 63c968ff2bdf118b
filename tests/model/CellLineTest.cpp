#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "CellLine.h"

namespace leveleditor {
namespace {

std::vector<Cell> LineCells(Cell from, Cell to) {
  std::vector<Cell> cells;
  ForEachGridCellOnLine(from, to, [&](Cell c) { cells.push_back(c); });
  return cells;
}

// The cells of the grid that the ideal line from `from` to `to` passes through, in
// order from `from`: found by asking of every cell of the grid whether it lies on
// the line, independently of the walk under test. Along the longer axis the line
// takes every whole step i between the ends; across it, the cell nearest to the
// exact offset i * span / steps, the higher one where two are equally near.
std::vector<Cell> ExpectedLine(Cell from, Cell to) {
  __extension__ using Wide = __int128;
  const Wide dx = Wide{to.column} - from.column, dy = Wide{to.row} - from.row;
  const bool columnMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const Wide steps = columnMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
  std::vector<std::pair<Wide, Cell>> onLine;
  for (int column = 0; column < GridColumns; ++column) {
    for (int row = 0; row < GridRows; ++row) {
      const Wide major = columnMajor ? column : row, minor = columnMajor ? row : column;
      const Wide majorFrom = columnMajor ? from.column : from.row, minorFrom = columnMajor ? from.row : from.column;
      const Wide majorDelta = columnMajor ? dx : dy, minorDelta = columnMajor ? dy : dx;
      // Step i of the line, if this cell's major coordinate is on it.
      const Wide i = majorDelta < 0 ? majorFrom - major : major - majorFrom;
      if (i < 0 || i > steps) continue;
      if (steps == 0) {
        if (minor == minorFrom) onLine.push_back({0, Cell{column, row}});
        continue;
      }
      // Offset across, in units of 1/steps: the exact one and this cell's.
      const Wide exact = i * (minorDelta < 0 ? -minorDelta : minorDelta);
      const Wide offset = (minorDelta < 0 ? minorFrom - minor : minor - minorFrom) * steps;
      const Wide distance = 2 * (offset - exact);  // in units of 1/(2 steps)
      if ((distance > -steps && distance < steps) || distance == steps) onLine.push_back({i, Cell{column, row}});
    }
  }
  std::sort(onLine.begin(), onLine.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Cell> cells;
  for (const auto& entry : onLine) cells.push_back(entry.second);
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
    ASSERT_EQ(cells, ExpectedLine(from, to));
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
      EXPECT_EQ(cells, ExpectedLine(a, b))
          << "from (" << a.column << ", " << a.row << ") to (" << b.column << ", " << b.row << ")";
    }
  }
}

// Lines from the far ends of the integers, worked out by hand.
TEST(CellLine, ExtremeEndsVisitTheCellsOfTheIdealLine) {
  // Corner to corner of the whole integer plane: the diagonal column = row.
  std::vector<Cell> diagonal;
  for (int k = 0; k < GridRows; ++k) diagonal.push_back({k, k});
  EXPECT_EQ(LineCells({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}), diagonal);
  // The other diagonal passes the grid by: row = -1 - column.
  EXPECT_TRUE(LineCells({INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}).empty());
  // From far right on row 0 to (30, 20): so shallow that over the grid it is row 20.
  std::vector<Cell> shallow;
  for (int column = GridColumns - 1; column >= 30; --column) shallow.push_back({column, 20});
  EXPECT_EQ(LineCells({INT_MAX, 0}, {30, 20}), shallow);
  // From just below the grid's left edge, (-1, 40), to (30, 20): 31 columns, 20 rows up.
  const std::vector<Cell> steep = LineCells({-1, 40}, {30, 20});
  ASSERT_EQ(steep.size(), 31u);
  EXPECT_EQ(steep.front(), (Cell{0, 39}));  // step 1: 20/31 of a row up, rounded to 1
  EXPECT_EQ(steep[15], (Cell{15, 30}));     // step 16: 320/31 = 10.3 rows up
  EXPECT_EQ(steep.back(), (Cell{30, 20}));
}

}  // namespace
}  // namespace leveleditor
