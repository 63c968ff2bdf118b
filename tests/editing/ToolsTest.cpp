// Each tool driven alone, with a document over a grid of the test's own and no
// window: what it previews, what it stores, and that its gesture is one step.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BrushTool.h"
#include "ChooseTool.h"
#include "FloatingPasteTool.h"
#include "LevelDocument.h"
#include "MoveSelectionTool.h"
#include "ObjectKind.h"
#include "SelectOrFillTool.h"
#include "ShapeTool.h"

namespace leveleditor {
namespace {

// A document over a blank level, counting the cells it reports and the times it
// reports a change.
struct Editing {
  // Declared before the document, which is built over it and writes into it; members are
  // constructed in the order of their declaration.
  LevelGrid grid;
  LevelDocument document{grid};
  // Tools change this through the target they are given, so a test can read here what a gesture
  // selected.
  std::optional<CellRect> selection;
  std::vector<Cell> reported;
  int changes = 0;

  // Reset writes to the grid directly and before the observers are set, so the starting level is
  // neither a step nor a report. The observers hold this, so an Editing must stay where it was
  // built.
  Editing() {
    grid.Reset();
    // Cells are appended as they come, repeats included, so the size counts reports and not
    // distinct cells.
    document.SetCellsObserver(
        [this](std::span<const Cell> cells) { reported.insert(reported.end(), cells.begin(), cells.end()); });
    document.SetChangeObserver([this] { ++changes; });
  }
  // The tools built on this work on the document and selection of this very object, which
  // therefore has to outlive them.
  EditTarget Target() { return {document, selection}; }
  // Undoes the latest step as the window does; false where there was none.
  bool Undo() {
    // TakeUndo gives null when no step is left. Passing false to ApplyStep takes the step back;
    // true, as in the redo further down, does it again.
    const EditStep* step = document.TakeUndo();
    if (step) document.ApplyStep(*step, false);
    return step != nullptr;
  }
};

// An event of the left button with no other button in play, which is why the last two values
// agree: true for a press or a drag, false for the release. Tests with another button write the
// Pointer out.
Pointer Left(Cell cell, bool held) { return {cell, true, held, held}; }

// Blank does not mean all empty: Reset leaves a ring of walls around the empty inside, so (0, 0)
// is a wall and (5, 5) is empty.
LevelGrid Blank() {
  LevelGrid grid;
  grid.Reset();
  return grid;
}

TEST(BrushTool, PaintsTheLineOfADragAsOneStep) {
  Editing e;
  BrushTool brush(e.Target(), GoldCode);
  brush.Press(Left({2, 2}, true));
  brush.Move(Left({8, 5}, true));
  EXPECT_TRUE(brush.Release(Left({8, 5}, false)));
  // A gapless line: one gold cell in each column from 2 to 8, both ends painted.
  int gold = 0;
  // Counting over the whole grid also catches gold outside rows 2 to 5, which the loop over the
  // columns does not look at.
  e.grid.ForEachCell([&](Cell, CellCode code) { gold += code == GoldCode ? 1 : 0; });
  EXPECT_EQ(gold, 7);
  for (int c = 2; c <= 8; ++c) {
    int inColumn = 0;
    for (int r = 2; r <= 5; ++r) inColumn += e.grid.Get({c, r}) == GoldCode ? 1 : 0;
    EXPECT_EQ(inColumn, 1) << "column " << c;
  }
  EXPECT_EQ(e.grid.Get({2, 2}), GoldCode);
  EXPECT_EQ(e.grid.Get({8, 5}), GoldCode);
  // That is 1 + 7. The release in the cell of the last move reports nothing more.
  EXPECT_EQ(e.reported.size(), 8u);  // the press's cell, then the line to the move, its first cell again
  EXPECT_TRUE(e.Undo());
  EXPECT_EQ(e.grid, Blank());
  // The press and the move went into one step, so nothing is left after a single undo.
  EXPECT_FALSE(e.Undo());
}

// Release answers whether the gesture is over. While it says false the tool has to stay in use,
// and the stroke goes on.
TEST(BrushTool, AStrokeEndsOnlyWhenEveryButtonIsUp) {
  Editing e;
  BrushTool brush(e.Target(), SnakeCode);
  brush.Press({{3, 3}, false, false, true});                 // the right button
  EXPECT_FALSE(brush.Release({{3, 3}, true, false, true}));  // another still held
  EXPECT_TRUE(brush.Release({{3, 3}, false, false, false}));
  EXPECT_EQ(e.grid.Get({3, 3}), SnakeCode);
}

struct ShapeCase {
  Cell from;
  Cell to;  // may lie outside the grid: the nearest cell counts
  // Both corners are included: {3, 3, 8, 6} is 6 x 4 = 24 cells.
  CellRect painted;
};

class ShapeToolDirections : public ::testing::TestWithParam<ShapeCase> {};

// The drag lives in the preview until the release, which stores the cells, empties the preview and
// leaves the words to be spoken, all as one step.
TEST_P(ShapeToolDirections, PreviewsThenPaintsTheRectangleAtTheRelease) {
  const ShapeCase& c = GetParam();
  Editing e;
  ShapeTool shape(e.Target(), GoldCode, ShapeTool::Shape::Rectangle);
  shape.Press(Left(c.from, true));
  shape.Move(Left(c.to, true));
  EXPECT_EQ(e.grid, Blank()) << "nothing stored before the release";
  EXPECT_TRUE(shape.TakePreviewChange());
  EXPECT_EQ(shape.Preview().size(), static_cast<std::size_t>(c.painted.Count()));
  EXPECT_TRUE(shape.Release(Left(c.to, false)));
  EXPECT_TRUE(shape.Preview().empty());
  LevelGrid expected = Blank();
  // Walls under the rectangle are painted over too. The case ending at (67, 39) covers 8 x 10 = 80
  // cells, some of them in the ring.
  ForEachCellIn(c.painted, [&](Cell cell) { expected.Set(cell, GoldCode); });
  EXPECT_EQ(e.grid, expected);
  EXPECT_EQ(shape.TakeSpoken(),
            "Gold: " + std::to_string(c.painted.Count()) + (c.painted.Count() == 1 ? " Zelle" : " Zellen"));
  EXPECT_TRUE(e.Undo());
  EXPECT_EQ(e.grid, Blank());
}

// The same rectangle dragged from each of its four corners, then a single cell for the singular
// word, then two drags that leave the grid: (500, 900) counts as (67, 39) and (-7, -3) as (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Directions, ShapeToolDirections,
    ::testing::Values(ShapeCase{{3, 3}, {8, 6}, {3, 3, 8, 6}}, ShapeCase{{8, 6}, {3, 3}, {3, 3, 8, 6}},
                      ShapeCase{{3, 6}, {8, 3}, {3, 3, 8, 6}}, ShapeCase{{8, 3}, {3, 6}, {3, 3, 8, 6}},
                      ShapeCase{{5, 5}, {5, 5}, {5, 5, 5, 5}}, ShapeCase{{60, 30}, {500, 900}, {60, 30, 67, 39}},
                      ShapeCase{{4, 4}, {-7, -3}, {0, 0, 4, 4}}));

TEST(ShapeTool, EscapeCancelsAndTheReleasePaintsNothing) {
  Editing e;
  ShapeTool shape(e.Target(), WallCode, ShapeTool::Shape::Outline);
  shape.Press(Left({10, 10}, true));
  shape.Move(Left({20, 20}, true));
  EXPECT_TRUE(shape.Cancel());
  EXPECT_TRUE(shape.Preview().empty());
  // The button is still down after Escape, so moves and a release keep coming. The tool ignores
  // the moves, and the release still returns true to end the gesture.
  shape.Move(Left({25, 25}, true));
  EXPECT_TRUE(shape.Preview().empty());
  EXPECT_TRUE(shape.Release(Left({25, 25}, false)));
  EXPECT_EQ(e.grid, Blank());
  EXPECT_FALSE(e.Undo());
}

// A move that stays in the pressed cell is no drag. The fill spreads from (5, 5) to the far
// corners (1, 1) and (66, 38) and stops at the walls: 66 x 38 = 2508 cells.
TEST(SelectOrFillTool, AClickInItsOwnCellFills) {
  Editing e;
  SelectOrFillTool tool(e.Target(), GoldCode);
  tool.Press(Left({5, 5}, true));
  tool.Move(Left({5, 5}, true));
  EXPECT_TRUE(tool.Release(Left({5, 5}, false)));
  EXPECT_EQ(e.grid.Get({1, 1}), GoldCode);
  EXPECT_EQ(e.grid.Get({66, 38}), GoldCode);
  EXPECT_EQ(e.grid.Get({0, 0}), WallCode);
  EXPECT_FALSE(e.selection);
  EXPECT_EQ(tool.TakeSpoken(), "Gold: 2508 Zellen");
}

// Four directions of one rectangle, a drag past the right edge that is held at column 67, and a
// drag of just one cell, which is enough to select instead of fill.
TEST(SelectOrFillTool, ADragSelectsAndChangesNoCell) {
  for (const auto& [from, to, rect] : std::vector<std::tuple<Cell, Cell, CellRect>>{{{3, 4}, {14, 8}, {3, 4, 14, 8}},
                                                                                    {{14, 8}, {3, 4}, {3, 4, 14, 8}},
                                                                                    {{3, 8}, {14, 4}, {3, 4, 14, 8}},
                                                                                    {{14, 4}, {3, 8}, {3, 4, 14, 8}},
                                                                                    {{60, 5}, {90, 5}, {60, 5, 67, 5}},
                                                                                    {{5, 5}, {5, 6}, {5, 5, 5, 6}}}) {
    Editing e;
    SelectOrFillTool tool(e.Target(), GoldCode);
    tool.Press(Left(from, true));
    tool.Move(Left(to, true));
    EXPECT_EQ(e.selection, rect);  // shown while dragged
    EXPECT_TRUE(tool.Release(Left(to, false)));
    EXPECT_EQ(e.selection, rect);
    EXPECT_EQ(e.grid, Blank());
  }
}

// What counts is that the pointer once left its cell, not where it is let go. The result is a
// selection of one cell, and no fill.
TEST(SelectOrFillTool, ADragBackIntoItsCellStillSelects) {
  Editing e;
  SelectOrFillTool tool(e.Target(), GoldCode);
  tool.Press(Left({5, 5}, true));
  tool.Move(Left({9, 9}, true));
  tool.Move(Left({5, 5}, true));
  tool.Release(Left({5, 5}, false));
  EXPECT_EQ(e.selection, (CellRect{5, 5, 5, 5}));
  EXPECT_EQ(e.grid, Blank());
}

// The drag overwrites the selection as it goes, so the tool has to remember the one from before
// the press. Moves after the cancel must not select again.
TEST(SelectOrFillTool, EscapeBringsBackTheSelectionBefore) {
  Editing e;
  e.selection = CellRect{1, 1, 2, 2};
  SelectOrFillTool tool(e.Target(), GoldCode);
  tool.Press(Left({5, 5}, true));
  tool.Move(Left({9, 9}, true));
  EXPECT_TRUE(tool.Cancel());
  tool.Move(Left({12, 12}, true));
  tool.Release(Left({12, 12}, false));
  EXPECT_EQ(e.selection, (CellRect{1, 1, 2, 2}));
  EXPECT_EQ(e.grid, Blank());
}

TEST(MoveSelectionTool, MovesTheCellsAndLeavesTheirPlaceEmpty) {
  Editing e;
  // Set on the grid and not through the document, so the move is the one step there is to undo.
  e.grid.Set({10, 10}, GoldCode);
  e.grid.Set({11, 10}, SnakeCode);
  const LevelGrid before = e.grid;
  e.selection = CellRect{10, 10, 11, 11};
  MoveSelectionTool tool(e.Target());
  tool.Press(Left({10, 10}, true));
  tool.Move(Left({20, 15}, true));
  EXPECT_EQ(e.grid, before) << "shown only while dragged";
  // The two places do not overlap, so the 2 x 2 cells count twice. The empty cells of the
  // selection travel along as well.
  EXPECT_EQ(tool.Preview().size(), 8u);  // four emptied, four placed
  EXPECT_TRUE(tool.Release(Left({20, 15}, false)));
  EXPECT_EQ(e.grid.Get({10, 10}), EmptyCode);
  EXPECT_EQ(e.grid.Get({11, 10}), EmptyCode);
  EXPECT_EQ(e.grid.Get({20, 15}), GoldCode);
  EXPECT_EQ(e.grid.Get({21, 15}), SnakeCode);
  // The selection moves by the same 10 columns and 5 rows as the cells. Undo is checked for the
  // cells.
  EXPECT_EQ(e.selection, (CellRect{20, 15, 21, 16}));
  EXPECT_TRUE(e.Undo());
  EXPECT_EQ(e.grid, before);
  EXPECT_FALSE(e.Undo());
}

TEST(MoveSelectionTool, CutsAtTheEdgeAndEscapeCancels) {
  Editing e;
  e.grid.Set({10, 10}, GoldCode);
  e.grid.Set({12, 10}, GoldCode);
  e.selection = CellRect{10, 10, 12, 10};
  {
    // The first tool is cancelled in a block of its own. The same Editing then serves the second,
    // which relies on the cancel having left cells, selection and steps alone.
    MoveSelectionTool tool(e.Target());
    tool.Press(Left({10, 10}, true));
    tool.Move(Left({40, 20}, true));
    EXPECT_TRUE(tool.Cancel());
    EXPECT_TRUE(tool.Release(Left({40, 20}, false)));
    EXPECT_EQ(e.selection, (CellRect{10, 10, 12, 10}));
    EXPECT_FALSE(e.Undo());
  }
  MoveSelectionTool tool(e.Target());
  tool.Press(Left({10, 10}, true));
  // No move comes first, so the release has to take its own cell into account. Going from column
  // 10 to 67 shifts by 57: the gold of column 10 replaces the wall at 67, while that of column 12
  // would land on 69 and is lost. The selection shrinks to the one column left.
  tool.Release(Left({200, 10}, false));  // the grid's nearest cell: column 67
  EXPECT_EQ(e.grid.Get({67, 10}), GoldCode);
  EXPECT_EQ(e.grid.Get({10, 10}), EmptyCode);
  EXPECT_EQ(e.grid.Get({12, 10}), EmptyCode);
  EXPECT_EQ(e.selection, (CellRect{67, 10, 67, 10}));
}

TEST(FloatingPasteTool, KeysMoveItAndReturnPlacesItCutAtTheEdge) {
  Editing e;
  LevelRegion region(3, 2, SnakeCode);
  FloatingPasteTool tool(e.Target(), region, {64, 37});
  // A floating paste follows the pointer with no button held, unlike a drag.
  EXPECT_TRUE(tool.HoverMoves());
  EXPECT_EQ(tool.Preview().size(), 6u);
  EXPECT_TRUE(tool.Key(GestureKey::Right));
  EXPECT_TRUE(tool.Key(GestureKey::Down));
  // The region now covers columns 65 to 67 and rows 38 to 39, reaching the grid's last corner. All
  // six cells are stored, over the walls there, and until Place the grid stays untouched.
  EXPECT_EQ(tool.At(), (Cell{65, 38}));
  EXPECT_EQ(e.grid, Blank());
  EXPECT_TRUE(tool.Key(GestureKey::Place));
  EXPECT_TRUE(tool.Finished());
  LevelGrid expected = Blank();
  for (const Cell cell : {Cell{65, 38}, Cell{66, 38}, Cell{67, 38}, Cell{65, 39}, Cell{66, 39}, Cell{67, 39}}) {
    expected.Set(cell, SnakeCode);
  }
  EXPECT_EQ(e.grid, expected);
  EXPECT_TRUE(e.Undo());
  EXPECT_EQ(e.grid, Blank());
}

TEST(FloatingPasteTool, EscapeDropsItAndAClickPlacesItWhereItIs) {
  Editing e;
  {
    FloatingPasteTool tool(e.Target(), LevelRegion(2, 2, GoldCode), {5, 5});
    EXPECT_TRUE(tool.Cancel());
    EXPECT_TRUE(tool.Finished());
    EXPECT_TRUE(tool.Preview().empty());
    EXPECT_EQ(e.grid, Blank());
  }
  FloatingPasteTool tool(e.Target(), LevelRegion(2, 2, GoldCode), {5, 5});
  tool.Move({{30, 20}, false, false, false});  // hovering
  // The press itself places the region and finishes the tool, with no release needed. It lands
  // where the hover brought it, and the placed rectangle becomes the selection.
  tool.Press(Left({30, 20}, true));
  EXPECT_TRUE(tool.Finished());
  EXPECT_EQ(e.grid.Get({31, 21}), GoldCode);
  EXPECT_EQ(e.selection, (CellRect{30, 20, 31, 21}));
}

TEST(ChooseTool, PicksTheToolOfEachPress) {
  Editing e;
  e.selection = CellRect{10, 10, 12, 12};
  // Names the tool by its dynamic type. The tool is never pressed, so the cells and the selection
  // stay the same for each question.
  const auto chosen = [&](Cell cell, bool left, bool onGrid, bool shift, bool ctrl) {
    Tool* tool = ChooseTool({{cell, left, left, true}, onGrid, shift, ctrl}, e.Target(), GoldCode).release();
    // Takes the tool back into ownership, since release above gave it up; it is deleted on
    // whichever return is reached.
    std::unique_ptr<Tool> owned(tool);
    if (dynamic_cast<ShapeTool*>(tool)) return std::string("shape");
    if (dynamic_cast<SelectOrFillTool*>(tool)) return std::string("select or fill");
    if (dynamic_cast<MoveSelectionTool*>(tool)) return std::string("move");
    if (dynamic_cast<BrushTool*>(tool)) return std::string("brush");
    return std::string("?");
  };
  EXPECT_EQ(chosen({5, 5}, true, true, false, false), "brush");
  EXPECT_EQ(chosen({5, 5}, true, true, true, false), "shape");
  // Shift wins over Ctrl when both are held.
  EXPECT_EQ(chosen({5, 5}, true, true, true, true), "shape");
  EXPECT_EQ(chosen({5, 5}, true, true, false, true), "select or fill");
  EXPECT_EQ(chosen({11, 11}, true, true, false, false), "move");
  EXPECT_EQ(chosen({11, 11}, false, true, false, false), "brush");  // any other button paints
  EXPECT_EQ(chosen({5, 5}, false, true, true, true), "brush");
  // Off the squares the modifiers do not count: Shift would give a shape on the grid.
  EXPECT_EQ(chosen({5, 5}, true, false, true, false), "brush");  // beyond the grid's squares
}

TEST(LevelDocument, TellsOfAChangeOnlyWhereACellChanged) {
  Editing e;
  // Corner (0, 0) is a wall already. Apply returns the number of cells changed, here 0, and then
  // neither a step nor a report of a change follows.
  EXPECT_EQ(e.document.Apply({{{0, 0}, WallCode}}), 0);
  EXPECT_EQ(e.changes, 0);
  EXPECT_FALSE(e.Undo());
  // Three stores touch two cells, hence 2, and the change is told once for the whole call.
  EXPECT_EQ(e.document.Apply({{{1, 1}, GoldCode}, {{1, 1}, SnakeCode}, {{2, 1}, GoldCode}}), 2);
  EXPECT_EQ(e.changes, 1);
  EXPECT_EQ(e.grid.Get({1, 1}), SnakeCode);  // the later store of a cell wins
  // Undo has to bring (1, 1) back to empty, not to the gold it held for a moment within the step.
  EXPECT_TRUE(e.Undo());
  EXPECT_EQ(e.grid, Blank());
  // A cell emptied and put back as it was counts as no change.
  EXPECT_EQ(e.document.Apply({{{0, 5}, EmptyCode}, {{0, 5}, WallCode}, {{1, 5}, GoldCode}}), 1);
}

TEST(LevelDocument, ANameGivenInAStepComesBackWithItsUndo) {
  Editing e;
  std::vector<std::string> shown;
  e.document.SetNameObserver([&](const std::string& name) { shown.push_back(name); });
  // Told to the observer but not kept as a step: the last undo of this test finds nothing before
  // the opening.
  e.document.SetName("Level001");
  // A level opened: its cells and its name in one step.
  e.document.BeginStep();
  e.document.ApplyInStep({{{3, 3}, GoldCode}});
  e.document.RenameInStep("Cave\xff");  // no valid UTF-8, kept as bytes
  e.document.EndStep();
  EXPECT_EQ(e.document.Name(), "Cave\xff");
  // Typed in the name box, which shows it already: no step, nothing told.
  e.document.TypeName("Cave2");
  EXPECT_EQ(e.document.Name(), "Cave2");
  // Undoing the opening also drops the typed Cave2, and the redo below brings back the opened
  // name, not the typed one.
  EXPECT_TRUE(e.Undo());
  EXPECT_EQ(e.document.Name(), "Level001");
  EXPECT_EQ(e.grid, Blank());
  const EditStep* redo = e.document.TakeRedo();
  ASSERT_NE(redo, nullptr);
  e.document.ApplyStep(*redo, true);
  EXPECT_EQ(e.document.Name(), "Cave\xff");
  EXPECT_EQ(e.grid.Get({3, 3}), GoldCode);
  // Four names were told: the one set, the one opened, the undo's and the redo's. Cave2 is missing
  // because typing tells nothing.
  EXPECT_EQ(shown, (std::vector<std::string>{"Level001", "Cave\xff", "Level001", "Cave\xff"}));
  // A step that names the level what it is already is no step.
  e.document.BeginStep();
  e.document.RenameInStep("Cave\xff");
  e.document.EndStep();
  EXPECT_TRUE(e.Undo());  // the opening
  EXPECT_FALSE(e.Undo());
}

TEST(LevelDocument, IsUnsavedWhileItDiffersFromItsFilesLevel) {
  Editing e;
  // A name picked as free: unsaved once it differs from the blank level.
  e.document.SetOrigin({"/levels/Level002.lvl", std::nullopt});
  EXPECT_FALSE(e.document.DiffersFromSaved());
  e.document.Apply({{{4, 4}, GoldCode}});
  EXPECT_TRUE(e.document.DiffersFromSaved());
  // Saved: the file holds this very level.
  e.document.SetOrigin({"/levels/Level002.lvl", e.grid});
  EXPECT_FALSE(e.document.DiffersFromSaved());
  EXPECT_TRUE(e.Undo());  // back to blank, which the file does not hold
  EXPECT_TRUE(e.document.DiffersFromSaved());
  // The free function compares any grid with an origin, with no document needed: the blank grid
  // differs from the base holding gold, and does not differ where there is no base.
  EXPECT_TRUE(DiffersFromOrigin(e.grid, {"/levels/Level002.lvl", e.document.Origin().base}));
  EXPECT_FALSE(DiffersFromOrigin(e.grid, {"/levels/Level003.lvl", std::nullopt}));
}

}  // namespace
}  // namespace leveleditor
