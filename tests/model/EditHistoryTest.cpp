#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EditHistory.h"
#include "LevelGrid.h"
#include "ObjectKind.h"

namespace leveleditor {
namespace {

// A grid and its history, changed only as the editor changes them: every cell
// store recorded, undo and redo applied by the steps' own records.
struct Document {
  LevelGrid grid;
  std::string name = "Level001";
  EditHistory history;

  Document() { grid.Reset(); }

  void Paint(Cell cell, CellCode code) {
    history.RecordCell(cell, grid.Get(cell), code);
    grid.Set(cell, code);
  }
  bool Undo() {
    const EditStep* step = history.Undo();
    if (!step) return false;
    for (auto change = step->changes.rbegin(); change != step->changes.rend(); ++change) {
      grid.Set(change->Where(), change->before);
    }
    if (step->name) name = step->name->before;
    return true;
  }
  bool Redo() {
    const EditStep* step = history.Redo();
    if (!step) return false;
    for (const CellChange& change : step->changes) grid.Set(change.Where(), change.after);
    if (step->name) name = step->name->after;
    return true;
  }
};

TEST(EditHistory, UndoAndRedoWalkThroughEveryStateOfARandomSession) {
  std::mt19937 random(20261216);
  Document doc;
  // The states after each kept step, the first being the start; `at` is the one
  // the document should be in.
  std::vector<std::pair<LevelGrid, std::string>> states{{doc.grid, doc.name}};
  std::size_t at = 0;
  for (int action = 0; action < 3000; ++action) {
    const unsigned roll = random() % 10;
    if (roll < 5) {
      // A stroke, sometimes over the same cell twice, sometimes changing nothing.
      doc.history.BeginStep();
      const LevelGrid before = doc.grid;
      const int cells = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < cells; ++i) {
        const Cell cell{static_cast<int>(random() % GridColumns), static_cast<int>(random() % GridRows)};
        doc.Paint(cell, ObjectKinds[random() % ObjectKinds.size()].code);
      }
      if (random() % 8 == 0) {
        const std::string renamed = "L" + std::to_string(action);
        doc.history.RecordName(doc.name, renamed);
        doc.name = renamed;
      }
      doc.history.EndStep();
      if (doc.grid != before || doc.name != states[at].second) {
        states.resize(at + 1);  // a new step drops what was undone
        states.emplace_back(doc.grid, doc.name);
        ++at;
      }
    } else if (roll < 8) {
      EXPECT_EQ(doc.Undo(), at > 0);
      if (at > 0) --at;
    } else {
      EXPECT_EQ(doc.Redo(), at + 1 < states.size());
      if (at + 1 < states.size()) ++at;
    }
    ASSERT_EQ(doc.grid, states[at].first) << "after action " << action;
    ASSERT_EQ(doc.name, states[at].second) << "after action " << action;
  }
}

TEST(EditHistory, AStrokeThatChangesNothingKeepsTheRedoSteps) {
  Document doc;
  doc.history.BeginStep();
  doc.Paint({3, 3}, GoldCode);
  doc.history.EndStep();
  ASSERT_TRUE(doc.Undo());

  doc.history.BeginStep();
  doc.Paint({1, 1}, EmptyCode);  // already empty
  doc.history.EndStep();
  EXPECT_TRUE(doc.history.CanRedo());
  EXPECT_TRUE(doc.Redo());
  EXPECT_EQ(doc.grid.Get({3, 3}), GoldCode);
}

TEST(EditHistory, AStrokeIsKeptAsItsNetChangeOfEachCell) {
  Document doc;
  doc.history.BeginStep();
  for (int pass = 0; pass < 100; ++pass) {  // a drag back and forth
    doc.Paint({3, 3}, GoldCode);
    doc.Paint({4, 3}, GoldCode);
    doc.Paint({3, 3}, SnakeCode);
  }
  doc.Paint({4, 3}, EmptyCode);  // as it was before the stroke
  doc.history.EndStep();
  const EditStep* step = doc.history.Undo();
  ASSERT_NE(step, nullptr);
  ASSERT_EQ(step->changes.size(), 1u);
  EXPECT_EQ(step->changes[0].Where(), (Cell{3, 3}));
  EXPECT_EQ(step->changes[0].before, EmptyCode);
  EXPECT_EQ(step->changes[0].after, SnakeCode);

  doc.history.BeginStep();
  doc.Paint({5, 5}, WallCode);
  doc.Paint({5, 5}, EmptyCode);
  doc.history.EndStep();
  EXPECT_TRUE(doc.history.CanRedo()) << "a stroke that undid itself is no step";
}

TEST(EditHistory, AnOpenStrokeIsClosedByUndo) {
  Document doc;
  doc.history.BeginStep();
  doc.Paint({3, 3}, WallCode);
  doc.Paint({4, 3}, WallCode);
  EXPECT_TRUE(doc.history.CanUndo());
  ASSERT_TRUE(doc.Undo());  // the release never came
  EXPECT_EQ(doc.grid.Get({3, 3}), EmptyCode);
  EXPECT_EQ(doc.grid.Get({4, 3}), EmptyCode);
  EXPECT_FALSE(doc.history.CanUndo());
}

TEST(EditHistory, AThousandSmallStrokesCostKilobytes) {
  Document doc;
  for (int stroke = 0; stroke < 1000; ++stroke) {
    doc.history.BeginStep();
    for (int i = 0; i < 5; ++i) doc.Paint({1 + (stroke + i) % 66, 1 + stroke % 38}, stroke % 2 ? GoldCode : WallCode);
    doc.history.EndStep();
  }
  // 5,000 changes of 12 bytes and a thousand step headers: well under a level
  // (10,880 bytes) per ten strokes.
  EXPECT_LT(doc.history.HeapBytes(), 200u * 1024);
}

}  // namespace
}  // namespace leveleditor
