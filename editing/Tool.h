#pragma once
// One tool of the level: it turns the pointer's presses, moves and releases (and
// the keys of its gesture) into a preview shown over the picture, never stored,
// and at its end into one step of changed cells in the document.
//
// Tools are chosen for each gesture by ChooseTool (ChooseTool.h) and receive the kind to paint with from it: nothing
// here reads the window's controls.

#include <optional>
#include <string>
#include <utility>

#include "CellRect.h"
#include "GridGeometry.h"
#include "LevelDocument.h"

namespace leveleditor {

// A pointer event over the drawing area, in cells.
struct Pointer {
  Cell cell;              // under the pointer; during a drag it may lie outside the grid
  bool left = true;       // the button that went down or up is the left one
  bool leftHeld = false;  // the left button is held after the event
  bool anyHeld = false;   // some button is held after the event
};

// What the tools edit: the document, and the rectangle selected in it.
struct EditTarget {
  LevelDocument& document;
  std::optional<CellRect>& selection;
};

// The keys a gesture may take while it goes on.
enum class GestureKey { Left, Right, Up, Down, Place };

class Tool {
 public:
  virtual ~Tool() = default;

  // A button went down. The first press is the one the tool was chosen for; a
  // later one comes while the tool's gesture goes on.
  virtual void Press(const Pointer& pointer) = 0;
  // The pointer moved (while a button is held, or hovering for a tool that wants
  // that: HoverMoves).
  virtual void Move(const Pointer& pointer) = 0;
  // A button went up. Returns true when the gesture is over.
  virtual bool Release(const Pointer& pointer) = 0;
  // Escape while the gesture goes on: ends it without its change. Returns false
  // where the tool had nothing to cancel.
  virtual bool Cancel() { return false; }
  // A key of the gesture; false where the tool takes no such key.
  virtual bool Key(GestureKey /*key*/) { return false; }
  // Whether a new press begins a gesture of its own (the brush's next stroke, or
  // another tool), rather than belonging to this one.
  virtual bool NewPressBeginsGesture() const { return false; }
  // Whether the tool follows the pointer with no button held (a floating paste).
  virtual bool HoverMoves() const { return false; }
  // Whether the gesture is over, also without a release (a placed paste).
  virtual bool Finished() const { return false; }
  // The kind chosen while the gesture goes on.
  virtual void ChooseKind(CellCode /*kind*/) {}

  // The cells shown over the picture now, each as a square of its code's kind.
  const CellEdit& Preview() const { return preview_; }
  // Whether the preview changed since this was last asked.
  bool TakePreviewChange() { return std::exchange(previewChanged_, false); }
  // What screen readers are to hear of the latest event, once; empty for nothing.
  std::string TakeSpoken() { return std::exchange(spoken_, {}); }

 protected:
  void ShowPreview(CellEdit cells) {
    preview_ = std::move(cells);
    previewChanged_ = true;
  }
  void Say(std::string text) { spoken_ = std::move(text); }

 private:
  CellEdit preview_;
  bool previewChanged_ = false;
  std::string spoken_;
};

}  // namespace leveleditor
