#pragma once
// The keyboard's tool: the keys of the cell cursor, which move it, paint at it
// (Shift with a move as a left-button drag would), fill from it, mark a corner and
// paint the rectangle or outline between the mark and the cursor (or of the
// selection), select, empty the selection and replace a kind. Plain C++: the
// window turns its keys into CursorKeys and shows what changed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrushTool.h"
#include "Tool.h"

namespace leveleditor {

enum class CursorKey {
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,   // move the cursor
  Paint,      // the cursor's cell
  Fill,       // the region of the cursor cell's kind around it
  Mark,       // the cursor's cell as a corner
  Select,     // the rectangle between the mark and the cursor, or the cursor's cell
  Rectangle,  // filled, between the mark and the cursor, or the selection
  Outline,    // the same, its outline
  Empty,      // the selection's cells
  Replace,    // the cursor cell's kind, everywhere or in the selection
  Escape,     // drops the selection, or else the mark
};

class KeyboardTool {
 public:
  // `kind` gives the kind chosen at the moment a key paints with it.
  KeyboardTool(EditTarget target, std::function<CellCode()> kind)
      : document_(target.document), selection_(target.selection), kind_(std::move(kind)) {}

  // A key with the cursor at `at`; with `shift` held a move paints every cell on
  // its way, all moves while Shift stays down one step. Returns the cursor's cell
  // after the key.
  Cell Key(CursorKey key, Cell at, bool shift);
  // Ends a stroke of Shift with moves, when Shift is let go or anything else
  // comes between.
  void EndStroke();
  // The kind chosen while a stroke goes on.
  void ChooseKind(CellCode kind);

  // The corner marked, until a rectangle, outline or selection uses it or Escape
  // drops it.
  const std::optional<Cell>& Mark() const { return mark_; }
  // What screen readers are to hear of the latest key, once; empty for nothing.
  std::string TakeSpoken() { return std::exchange(spoken_, {}); }

 private:
  Cell Move(CursorKey key, Cell at, bool shift);
  void PaintShape(const std::vector<Cell>& cells);
  void RectangleOrOutline(bool filled, Cell at);

  LevelDocument& document_;
  std::optional<CellRect>& selection_;
  std::function<CellCode()> kind_;
  std::optional<Cell> mark_;
  std::unique_ptr<BrushTool> stroke_;
  std::string spoken_;
};

// Every cell of kind `from`, inside `within` or else in the whole level, given
// `to` as one step; returns what screen readers are told ("Gold ersetzt durch
// Mauer: 37 Zellen").
std::string ReplaceKindEverywhere(LevelDocument& document, std::optional<CellRect> within, CellCode from, CellCode to);

}  // namespace leveleditor
