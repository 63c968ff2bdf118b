#pragma once
// The level being edited as a document: its grid, its name, the file it belongs to
// with that file's level as last opened or saved, and the history of the steps
// that changed them. Every change of a cell goes through here as part of a
// step, and whoever shows or keeps the level (the canvas, screen readers, the
// keeper of unsaved levels, the name box) learns of each changed cell, of each
// step that ended and of each name the program gave it.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "EditHistory.h"
#include "GridGeometry.h"
#include "LevelGrid.h"

namespace leveleditor {

// One cell to be given a code.
struct CellStore {
  Cell cell;
  CellCode code = 0;
  friend bool operator==(const CellStore&, const CellStore&) = default;
};
using CellEdit = std::vector<CellStore>;

// The file a level belongs to and what the editor knows of it.
struct LevelOrigin {
  // The absolute name of the file.
  std::string file;
  // The level as the file held it when the editor last opened or saved it;
  // nothing where the file did not exist then (its name was picked as free).
  std::optional<LevelGrid> base;
};

// Whether `grid` differs from the level of `origin`'s file as last opened or saved,
// or from the blank level where the file did not exist then: whether it is unsaved.
bool DiffersFromOrigin(const LevelGrid& grid, const LevelOrigin& origin);

class LevelDocument {
 public:
  // Edits `grid`, which outlives the document (the editor's is the program-wide
  // level; a test's may be its own).
  explicit LevelDocument(LevelGrid& grid) : grid_(grid) {}

  const LevelGrid& Grid() const { return grid_; }
  EditHistory& History() { return history_; }

  // The name the level saves under, as bytes (an opened file's name need be no
  // valid UTF-8).
  const std::string& Name() const { return name_; }
  // Called with each name the program gives the level (SetName, RenameInStep, an
  // undo or redo of a step that renamed it), not with the ones the user types.
  void SetNameObserver(std::function<void(const std::string&)> observer) { nameObserver_ = std::move(observer); }
  // A name the program gives the level outside the history (the start's name).
  void SetName(std::string name);
  // The same as part of the open step (a level opened, Ctrl+N): an undo of the
  // step brings back the name before.
  void RenameInStep(std::string name);
  // The name as the user typed it in the name box, which already shows it: not a
  // step (the box has its own undo), and told to no observer.
  void TypeName(std::string name) { name_ = std::move(name); }

  // The file the level belongs to, and its level as last opened or saved.
  const LevelOrigin& Origin() const { return origin_; }
  void SetOrigin(LevelOrigin origin) { origin_ = std::move(origin); }
  // Whether the level is unsaved (DiffersFromOrigin).
  bool DiffersFromSaved() const { return DiffersFromOrigin(grid_, origin_); }

  // Called with the cells whose codes were just stored (also where a code stayed
  // the same, for a cell painted again), in the order stored: the grid already
  // holds them.
  using CellsObserver = std::function<void(std::span<const Cell> cells)>;
  void SetCellsObserver(CellsObserver observer) { cellsObserver_ = std::move(observer); }
  // Called when a step that changed cells has ended, and on every stored cell of a
  // step still going on (a stroke is kept while it goes on).
  void SetChangeObserver(std::function<void()> observer) { changeObserver_ = std::move(observer); }

  // A step made of many stores, as a stroke: opened, stored into, ended.
  void BeginStep() { history_.BeginStep(); }
  void Store(Cell cell, CellCode code);
  void EndStep();

  // The cells of `edit` as one step of their own, a later store of a cell over an
  // earlier one: stores only where a code changes. Returns how many cells end
  // with another code than before.
  int Apply(const CellEdit& edit);
  // The same inside the step that is open, for a step that changes more than
  // cells (a level opened changes its name too).
  int ApplyInStep(const CellEdit& edit);

  // Takes the latest step off the history for undo (or the latest undone one for
  // redo) without touching the level; null where there is none. The caller then
  // puts back what else the step changed (the level it left) and calls ApplyStep.
  const EditStep* TakeUndo() { return history_.Undo(); }
  const EditStep* TakeRedo() { return history_.Redo(); }
  // Stores the cells and the name of a step taken by TakeUndo (forward false) or
  // TakeRedo.
  void ApplyStep(const EditStep& step, bool forward);

 private:
  void Notify(std::span<const Cell> cells) const;

  LevelGrid& grid_;
  std::string name_;
  LevelOrigin origin_;
  EditHistory history_;
  CellsObserver cellsObserver_;
  std::function<void()> changeObserver_;
  std::function<void(const std::string&)> nameObserver_;
};

}  // namespace leveleditor
