// The changes of cells built for the keys that act on a selection, and the
// words screen readers hear of them.

#include <gtest/gtest.h>

#include "CellEdits.h"
#include "LevelDocument.h"
#include "ObjectKind.h"

namespace leveleditor {
namespace {

// A level whose every cell tells where it is: codes from its column and row.
LevelGrid Numbered() {
  // Column 12, row 7 holds 1207. Rows stay below 100, so no two cells share a code. Reset is not
  // needed, as each cell is set.
  LevelGrid grid;
  for (int c = 0; c < GridColumns; ++c) {
    for (int r = 0; r < GridRows; ++r) grid.Set({c, r}, c * 100 + r);
  }
  return grid;
}

// The grid comes by value and the document writes into that copy, so the caller's grid stays as it
// was for the next edit.
LevelGrid Applied(LevelGrid grid, const CellEdit& edit) {
  LevelDocument document(grid);
  document.Apply(edit);
  return grid;
}

TEST(MirrorRect, MirrorsInsideTheRectangleOnly) {
  const LevelGrid grid = Numbered();
  const CellRect rect{10, 5, 13, 7};
  const LevelGrid leftRight = Applied(grid, MirrorRect(grid, rect, true));
  const LevelGrid topBottom = Applied(grid, MirrorRect(grid, rect, false));
  for (int c = 0; c < GridColumns; ++c) {
    for (int r = 0; r < GridRows; ++r) {
      const bool inside = rect.Contains({c, r});
      // Mirrored columns add up to 10 + 13 = 23 and rows to 5 + 7 = 12: column 10 now holds the
      // 1300s, and row 6 stays in place.
      EXPECT_EQ(leftRight.Get({c, r}), inside ? (23 - c) * 100 + r : c * 100 + r);
      EXPECT_EQ(topBottom.Get({c, r}), inside ? c * 100 + (12 - r) : c * 100 + r);
    }
  }
}

TEST(ReplaceKind, ReplacesTheKindInsideTheRectangleOnly) {
  LevelGrid grid;
  grid.Reset();
  grid.Set({5, 5}, GoldCode);
  grid.Set({30, 30}, GoldCode);
  const LevelGrid everywhere = Applied(grid, ReplaceKind(grid, CellRect::WholeGrid(), GoldCode, WallCode));
  EXPECT_EQ(everywhere.Get({5, 5}), WallCode);
  EXPECT_EQ(everywhere.Get({30, 30}), WallCode);
  const LevelGrid inside = Applied(grid, ReplaceKind(grid, {0, 0, 10, 10}, GoldCode, SnakeCode));
  EXPECT_EQ(inside.Get({5, 5}), SnakeCode);
  EXPECT_EQ(inside.Get({30, 30}), GoldCode);
  // Replacing a kind by itself yields no stores at all.
  EXPECT_TRUE(ReplaceKind(grid, CellRect::WholeGrid(), GoldCode, GoldCode).empty());
  // The ring of walls: two full rows of 68, and two columns of 38 because the rows already hold
  // the corners.
  EXPECT_EQ(ReplaceKind(grid, CellRect::WholeGrid(), WallCode, EmptyCode).size(), 2u * 68 + 2u * 38);
}

TEST(PlaceRegion, LeavesOutWhatFallsOutsideTheGrid) {
  const LevelRegion region(4, 3, GoldCode);
  EXPECT_EQ(PlaceRegion(region, {10, 10}).size(), 12u);
  // Columns 66 to 69 are asked for and 66 and 67 exist, so 2 x 3 cells remain.
  EXPECT_EQ(PlaceRegion(region, {66, 10}).size(), 6u);
  EXPECT_EQ(PlaceRegion(region, {66, 38}).size(), 4u);
  // The region's last cell alone lands inside, at (0, 0).
  EXPECT_EQ(PlaceRegion(region, {-3, -2}).size(), 1u);
  EXPECT_TRUE(PlaceRegion(region, {68, 0}).empty());
}

TEST(CellEditWords, SayKindCountAndPlace) {
  EXPECT_EQ(CellsOfKind(GoldCode, 1), "Gold: 1 Zelle");
  EXPECT_EQ(CellsOfKind(WallCode, 37), "Mauer: 37 Zellen");
  EXPECT_EQ(CellsOfKind(7, 2), "?: 2 Zellen");
  // Both corners belong to the rectangle: columns 3 to 14 are 12.
  EXPECT_EQ(DescribeRect({3, 4, 14, 8}), "12 × 5 Zellen, Spalte 3, Zeile 4");
  EXPECT_EQ(DescribeRect({0, 0, 0, 0}), "1 × 1 Zelle, Spalte 0, Zeile 0");
  EXPECT_EQ(InGrid({-5, -5, 3, 3}), (CellRect{0, 0, 3, 3}));
  // A rectangle wholly outside gives no rectangle, not an empty one.
  EXPECT_EQ(InGrid({70, 0, 80, 3}), std::nullopt);
}

}  // namespace
}  // namespace leveleditor
