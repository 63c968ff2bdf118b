#pragma once
// A gesture of the left button from its press to its release: a press while it
// goes on belongs to it, a release of another button does not end it, and Escape
// cancels it, after which it waits for the release without doing anything more.
// The shapes, the Ctrl gesture and the move of the selection are such gestures.

#include "Tool.h"

namespace leveleditor {

class DragTool : public Tool {
 public:
  void Press(const Pointer& pointer) final {
    if (pressed_) return;
    pressed_ = true;
    Begin(pointer.cell);
  }
  void Move(const Pointer& pointer) final {
    if (!cancelled_) DragTo(pointer.cell);
  }
  bool Release(const Pointer& pointer) final {
    if (!pointer.left) return false;
    if (!cancelled_) Finish(pointer.cell);
    return true;
  }
  bool Cancel() final {
    if (cancelled_) return false;
    cancelled_ = true;
    ShowPreview({});
    Abandon();
    Say("Abgebrochen");
    return true;
  }

 protected:
  bool Cancelled() const { return cancelled_; }

  // The press, at the cell under the pointer (which may lie outside the grid).
  virtual void Begin(Cell cell) = 0;
  // A move while the button is held.
  virtual void DragTo(Cell cell) = 0;
  // The release of the left button: the gesture's change.
  virtual void Finish(Cell cell) = 0;
  // Escape: puts back what the gesture changed on screen beyond its preview.
  virtual void Abandon() {}

 private:
  bool pressed_ = false;
  bool cancelled_ = false;
};

}  // namespace leveleditor
