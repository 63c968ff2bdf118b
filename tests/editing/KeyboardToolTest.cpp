// The keyboard's tool alone, with a document and no window: where each key leaves
// the cursor, what it stores as one step, and what screen readers hear.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "KeyboardTool.h"
#include "ObjectKind.h"

namespace leveleditor {
namespace {

// A document over a blank level and the keyboard's tool over it, painting with
// `kind`, which the test may change.
struct Keyboard {
  LevelGrid grid;
  LevelDocument document{grid};
  std::optional<CellRect> selection;
  CellCode kind = GoldCode;
  int kindAsked = 0;
  KeyboardTool tool{{document, selection}, [this] {
                      ++kindAsked;
                      return kind;
                    }};

  Keyboard() { grid.Reset(); }
  // The key, with the cursor at `at`; returns the cursor's cell after it.
  Cell Press(CursorKey key, Cell at, bool shift = false) { return tool.Key(key, at, shift); }
  bool Undo() {
    const EditStep* step = document.TakeUndo();
    if (step) document.ApplyStep(*step, false);
    return step != nullptr;
  }
  int Count(CellCode code) const {
    int count = 0;
    grid.ForEachCell([&](Cell, CellCode c) { count += c == code ? 1 : 0; });
    return count;
  }
};

LevelGrid Blank() {
  LevelGrid grid;
  grid.Reset();
  return grid;
}

struct MoveCase {
  Cell from;
  CursorKey key;
  Cell to;
  const char* spoken;
};

class KeyboardToolMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(KeyboardToolMoves, MoveTheCursorAndStoreNothing) {
  Keyboard k;
  EXPECT_EQ(k.Press(GetParam().key, GetParam().from), GetParam().to);
  EXPECT_EQ(k.tool.TakeSpoken(), GetParam().spoken);
  EXPECT_EQ(k.grid, Blank());
  EXPECT_EQ(k.kindAsked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardToolMoves,
    testing::Values(MoveCase{{5, 5}, CursorKey::Left, {4, 5}, ""}, MoveCase{{5, 5}, CursorKey::Right, {6, 5}, ""},
                    MoveCase{{5, 5}, CursorKey::Up, {5, 4}, ""}, MoveCase{{5, 5}, CursorKey::Down, {5, 6}, ""},
                    MoveCase{{5, 5}, CursorKey::Home, {0, 5}, ""}, MoveCase{{5, 5}, CursorKey::End, {67, 5}, ""},
                    MoveCase{{5, 5}, CursorKey::PageUp, {5, 0}, ""}, MoveCase{{5, 5}, CursorKey::PageDown, {5, 39}, ""},
                    MoveCase{{0, 5}, CursorKey::Left, {0, 5}, "Rand"},
                    MoveCase{{67, 39}, CursorKey::Right, {67, 39}, "Rand"},
                    MoveCase{{3, 0}, CursorKey::Up, {3, 0}, "Rand"},
                    MoveCase{{3, 39}, CursorKey::PageDown, {3, 39}, "Rand"}));

TEST(KeyboardTool, ShiftMovesPaintTheirWayAsOneStepUntilTheStrokeEnds) {
  Keyboard k;
  Cell at{2, 2};
  for (int i = 0; i < 3; ++i) at = k.Press(CursorKey::Right, at, true);
  k.kind = SnakeCode;  // chosen while the stroke goes on
  k.tool.ChooseKind(SnakeCode);
  at = k.Press(CursorKey::Down, at, true);
  EXPECT_EQ(at, (Cell{5, 3}));
  k.tool.EndStroke();
  for (int c = 2; c <= 4; ++c) EXPECT_EQ(k.grid.Get({c, 2}), GoldCode) << "column " << c;
  // Each move paints from where it starts, so the corner took the new kind too.
  EXPECT_EQ(k.grid.Get({5, 2}), SnakeCode);
  EXPECT_EQ(k.grid.Get({5, 3}), SnakeCode);
  EXPECT_TRUE(k.Undo());
  EXPECT_EQ(k.grid, Blank());
  EXPECT_FALSE(k.Undo());  // one step
  // A plain move ends a stroke too: two strokes, two steps.
  at = k.Press(CursorKey::Right, {10, 10}, true);
  at = k.Press(CursorKey::Right, at);
  k.Press(CursorKey::Right, at, true);
  EXPECT_TRUE(k.Undo());
  EXPECT_TRUE(k.Undo());
  EXPECT_EQ(k.grid, Blank());
}

TEST(KeyboardTool, PaintStoresTheCursorsCellAndSaysIt) {
  Keyboard k;
  k.kind = WallCode;
  EXPECT_EQ(k.Press(CursorKey::Paint, {3, 4}), (Cell{3, 4}));
  EXPECT_EQ(k.grid.Get({3, 4}), WallCode);
  EXPECT_EQ(k.tool.TakeSpoken(), "Mauer, Spalte 3, Zeile 4");
  EXPECT_EQ(k.tool.TakeSpoken(), "");  // once
  EXPECT_TRUE(k.Undo());
  EXPECT_EQ(k.grid, Blank());
}

TEST(KeyboardTool, FillPaintsTheRegionAroundTheCursor) {
  Keyboard k;
  k.Press(CursorKey::Fill, {10, 10});
  EXPECT_EQ(k.Count(GoldCode), 66 * 38);  // everything inside the ring of walls
  EXPECT_EQ(k.tool.TakeSpoken(), "Gold: 2508 Zellen");
  EXPECT_TRUE(k.Undo());
  EXPECT_EQ(k.grid, Blank());
}

TEST(KeyboardTool, TheMarkAndTheCursorSpanARectangleOrItsOutline) {
  Keyboard k;
  k.Press(CursorKey::Mark, {2, 3});
  EXPECT_EQ(k.tool.Mark(), (Cell{2, 3}));
  EXPECT_EQ(k.tool.TakeSpoken(), "Ecke: leer, Spalte 2, Zeile 3");
  k.Press(CursorKey::Rectangle, {6, 5});
  EXPECT_EQ(k.Count(GoldCode), 5 * 3);
  EXPECT_EQ(k.tool.TakeSpoken(), "Gold: 15 Zellen");
  EXPECT_EQ(k.tool.Mark(), std::nullopt);  // used up
  // Without a mark or a selection nothing is painted, and the user hears how.
  k.Press(CursorKey::Outline, {20, 20});
  EXPECT_EQ(k.tool.TakeSpoken(), "Keine Ecke markiert; M markiert eine");
  EXPECT_EQ(k.Count(GoldCode), 15);
  // With a selection and no mark: the selection's outline.
  k.selection = CellRect::Between({10, 10}, {13, 12});
  k.kind = SnakeCode;
  k.Press(CursorKey::Outline, {30, 30});
  EXPECT_EQ(k.Count(SnakeCode), 10);
  EXPECT_EQ(k.grid.Get({11, 11}), EmptyCode);
  EXPECT_TRUE(k.Undo());
  EXPECT_TRUE(k.Undo());
  EXPECT_EQ(k.grid, Blank());
}

TEST(KeyboardTool, SelectTakesTheMarkOrTheCursorsCellAndEscapeDropsThemInTurn) {
  Keyboard k;
  k.Press(CursorKey::Select, {4, 4});
  EXPECT_EQ(k.selection, CellRect::Between({4, 4}, {4, 4}));
  EXPECT_EQ(k.tool.TakeSpoken(), "Auswahl: 1 × 1 Zelle, Spalte 4, Zeile 4");
  k.Press(CursorKey::Mark, {9, 8});
  k.Press(CursorKey::Select, {5, 6});
  EXPECT_EQ(k.selection, CellRect::Between({5, 6}, {9, 8}));
  EXPECT_EQ(k.tool.Mark(), std::nullopt);
  k.Press(CursorKey::Mark, {1, 1});
  k.Press(CursorKey::Escape, {1, 1});
  EXPECT_EQ(k.selection, std::nullopt);
  EXPECT_EQ(k.tool.Mark(), (Cell{1, 1}));
  EXPECT_EQ(k.tool.TakeSpoken(), "Auswahl aufgehoben");
  k.Press(CursorKey::Escape, {1, 1});
  EXPECT_EQ(k.tool.Mark(), std::nullopt);
  EXPECT_EQ(k.tool.TakeSpoken(), "Ecke aufgehoben");
  k.Press(CursorKey::Escape, {1, 1});
  EXPECT_EQ(k.tool.TakeSpoken(), "");
  EXPECT_EQ(k.grid, Blank());
}

TEST(KeyboardTool, EmptyClearsTheSelectionOnly) {
  Keyboard k;
  k.Press(CursorKey::Empty, {0, 0});
  EXPECT_EQ(k.tool.TakeSpoken(), "Keine Auswahl; A wählt aus");
  EXPECT_EQ(k.grid, Blank());
  k.selection = CellRect::Between({0, 0}, {3, 0});  // four walls of the ring
  k.Press(CursorKey::Empty, {0, 0});
  EXPECT_EQ(k.tool.TakeSpoken(), "leer: 4 Zellen");
  for (int c = 0; c <= 3; ++c) EXPECT_EQ(k.grid.Get({c, 0}), EmptyCode);
  EXPECT_EQ(k.grid.Get({4, 0}), WallCode);
  EXPECT_TRUE(k.Undo());
  EXPECT_EQ(k.grid, Blank());
}

TEST(KeyboardTool, ReplaceTakesTheCursorCellsKindEverywhereOrInTheSelection) {
  Keyboard k;
  k.kind = GoldCode;
  k.Press(CursorKey::Replace, {0, 0});  // the walls of the ring
  EXPECT_EQ(k.Count(GoldCode), 2 * 68 + 2 * 38);
  EXPECT_EQ(k.tool.TakeSpoken(), "Mauer ersetzt durch Gold: 212 Zellen");
  EXPECT_TRUE(k.Undo());
  k.selection = CellRect::Between({0, 0}, {9, 9});
  k.Press(CursorKey::Replace, {0, 0});
  EXPECT_EQ(k.Count(GoldCode), 19);
  EXPECT_TRUE(k.Undo());
  EXPECT_EQ(k.grid, Blank());
}

}  // namespace
}  // namespace leveleditor
