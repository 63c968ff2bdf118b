#include <gtest/gtest.h>

#include <stdexcept>

#include "GridGeometry.h"
#include "LevelGrid.h"
#include "ObjectKind.h"

namespace leveleditor {
namespace {

TEST(ResetLevel, MakesARingOfWallsAroundAnEmptyInside) {
  Level.Set({34, 20}, SnakeCode);  // leftovers must be cleared
  ResetLevel();
  int walls = 0;
  int empty = 0;
  for (int c = 0; c < GridColumns; ++c) {
    for (int r = 0; r < GridRows; ++r) {
      const bool border = c == 0 || c == GridColumns - 1 || r == 0 || r == GridRows - 1;
      const CellCode code = GetCell(c, r);
      EXPECT_EQ(code, border ? WallCode : EmptyCode) << "cell (" << c << ", " << r << ")";
      (code == WallCode ? walls : empty) += 1;
    }
  }
  EXPECT_EQ(walls, 212);
  EXPECT_EQ(empty, 2508);
  for (Cell wall : {Cell{0, 0}, Cell{67, 0}, Cell{0, 39}, Cell{67, 39}, Cell{34, 0}, Cell{0, 20}}) {
    EXPECT_EQ(GetCell(wall.column, wall.row), WallCode);
  }
  for (Cell inside : {Cell{1, 1}, Cell{66, 38}, Cell{34, 20}}) {
    EXPECT_EQ(GetCell(inside.column, inside.row), EmptyCode);
  }
}

TEST(SetCell, StoresAnyCodeInsideTheGridIncludingOverTheBorder) {
  ResetLevel();
  EXPECT_TRUE(SetCell(0, 0, EmptyCode));
  EXPECT_EQ(GetCell(0, 0), EmptyCode);
  EXPECT_TRUE(SetCell(5, 2, GoldCode));
  EXPECT_EQ(GetCell(5, 2), GoldCode);
  EXPECT_TRUE(SetCell(67, 39, SnakeCode));
  EXPECT_EQ(GetCell(67, 39), SnakeCode);
}

// A row past the end must not reach the next column's cells, nor anything else.
TEST(SetCell, RefusesCellsOutsideTheGridAndChangesNothing) {
  ResetLevel();
  const LevelGrid before = Level;
  for (Cell outside : {Cell{0, 40}, Cell{0, -1}, Cell{68, 0}, Cell{-1, 0}, Cell{5, 41}, Cell{-100000, 3}}) {
    EXPECT_FALSE(SetCell(outside.column, outside.row, GoldCode));
    EXPECT_FALSE(IsInGrid(outside));
    EXPECT_THROW(GetCell(outside.column, outside.row), std::out_of_range);
  }
  EXPECT_TRUE(Level == before);
}

struct PointCase {
  int x, y;
  Cell expected;
  bool inGrid;
  friend void PrintTo(const PointCase& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
};

class CellAtPointTest : public testing::TestWithParam<PointCase> {};

TEST_P(CellAtPointTest, MapsPixelsToCellsTruncatingTowardZero) {
  const PointCase& p = GetParam();
  const Cell cell = CellAtPoint(p.x, p.y);
  EXPECT_EQ(cell.column, p.expected.column);
  EXPECT_EQ(cell.row, p.expected.row);
  EXPECT_EQ(IsInGrid(cell), p.inGrid);
}

INSTANTIATE_TEST_SUITE_P(Points, CellAtPointTest,
                         testing::Values(PointCase{0, 0, {0, 0}, true}, PointCase{9, 9, {0, 0}, true},
                                         PointCase{10, 19, {1, 1}, true}, PointCase{679, 399, {67, 39}, true},
                                         PointCase{-5, 15, {0, 1}, true}, PointCase{-9, -1, {0, 0}, true},
                                         PointCase{-10, 0, {-1, 0}, false}, PointCase{680, 0, {68, 0}, false},
                                         PointCase{0, 400, {0, 40}, false}));

TEST(ObjectKinds, CarryTheirCodesButtonsAndColours) {
  const struct {
    CellCode code;
    const char* button;
    const char* caption;
    Rgb outline, fill;
  } expected[] = {
      {9, "RBMauer", "Mauer", {0, 0, 0}, {255, 0, 0}},
      {5, "RBGold", "Gold", {0, 0, 0}, {255, 255, 0}},
      {13, "RBSchlange", "Schlange", {0, 0, 255}, {0, 128, 0}},
      {0, "RBleer", "leer", {255, 255, 255}, {255, 255, 255}},
  };
  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    const ObjectKind& kind = ObjectKinds[i];
    EXPECT_EQ(kind.code, expected[i].code);
    EXPECT_EQ(kind.radioButton, expected[i].button);
    EXPECT_EQ(kind.caption, expected[i].caption);
    EXPECT_TRUE(kind.outline == expected[i].outline) << kind.caption;
    EXPECT_TRUE(kind.fill == expected[i].fill) << kind.caption;
    EXPECT_EQ(FindKindByCode(kind.code), &kind);
  }
  EXPECT_EQ(FindKindByCode(1), nullptr);
  EXPECT_EQ(FindKindByCode(-9), nullptr);
}

}  // namespace
}  // namespace leveleditor
