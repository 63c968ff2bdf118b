#pragma once
// The undo and redo history of the level: each step holds only the cells it
// changed (and the level name, where it changed that), so that thousands of steps
// cost kilobytes rather than a level each.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GridGeometry.h"

namespace leveleditor {

struct CellChange {
  std::uint16_t index = 0;  // the cell's CellIndex
  CellCode before = 0;
  CellCode after = 0;

  Cell Where() const { return CellAtIndex(index); }
};

struct NameChange {
  std::string before;
  std::string after;
};

// Which level a step left and which it went to, where it put one in place of
// another (an open, a new level, a reopened kept level): each has a number of
// its own, so that undo and redo go back to the level itself, not only its cells.
struct DocumentChange {
  int before = 0;
  int after = 0;
};

// One step: what one gesture or key changed at once (a stroke from the press to
// the release, a shape, a fill, a part moved or pasted, a mirror, a replacement),
// or a level opened in place of the one being edited, with its name and the
// document it left.
struct EditStep {
  // In the order they were made; once the step is closed, one per cell, each from
  // the cell's code before the step to its code after it.
  std::vector<CellChange> changes;
  // Rare, so held apart: a step costs a pointer for it, not two strings.
  std::unique_ptr<NameChange> name;
  std::unique_ptr<DocumentChange> document;

  bool Empty() const { return changes.empty() && !name && !document; }
};

class EditHistory {
 public:
  // Starts a new step; one still open is closed first.
  void BeginStep();
  // Records a change of a cell inside the grid into the open step, opening one if
  // none is. A "change" to the same code is no change and is not kept.
  void RecordCell(Cell cell, CellCode before, CellCode after);
  void RecordName(std::string before, std::string after);
  void RecordDocument(int before, int after);
  // Closes the open step. A step that left something changed becomes the latest one to
  // undo and drops every step that was undone before it, as in every editor.
  void EndStep();

  // The step to undo, moved over to the redo side; null when there is none. A step
  // still open is closed first. The step stays valid until the history changes.
  const EditStep* Undo();
  // The latest undone step, moved back to the undo side; null when there is none.
  const EditStep* Redo();

  bool CanUndo() const { return !done_.empty() || OpenStepChanged(); }
  bool CanRedo() const { return !undone_.empty(); }
  // A number that changes whenever a step is added, undone or redone: equal
  // numbers mean the latest step is still the same one.
  std::uint64_t Version() const { return changes_; }
  // Whether a step is open and has changed something so far.
  bool OpenStepChanged() const { return open_ && !open_->Empty(); }

  // The bytes the history holds on the heap, for measuring its cost.
  std::size_t HeapBytes() const;

 private:
  std::vector<EditStep> done_;
  std::vector<EditStep> undone_;
  std::optional<EditStep> open_;
  std::uint64_t changes_ = 0;
};

}  // namespace leveleditor
