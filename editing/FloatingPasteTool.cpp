#include "FloatingPasteTool.h"

#include <algorithm>

#include "CellEdits.h"
#include "Shapes.h"

namespace leveleditor {

FloatingPasteTool::FloatingPasteTool(EditTarget target, LevelRegion region, Cell at)
    : target_(target), region_(std::move(region)), at_(NearestGridCell(at)) {
  ShowPreview(PlaceRegion(region_, at_));
  Say("Ausschnitt eingefügt: " + std::to_string(region_.Width()) + " × " + std::to_string(region_.Height()) +
      " Zellen schweben an Spalte " + std::to_string(at_.column) + ", Zeile " + std::to_string(at_.row) +
      "; Pfeiltasten bewegen, Eingabe setzt, Escape verwirft");
}

void FloatingPasteTool::MoveTo(Cell at) {
  // Its top-left cell stays on the grid, so that some of it always shows.
  at = NearestGridCell(at);
  if (at == at_) return;
  at_ = at;
  ShowPreview(PlaceRegion(region_, at_));
}

void FloatingPasteTool::Press(const Pointer& pointer) {
  if (done_) return;
  MoveTo(pointer.cell);
  Place();
}

void FloatingPasteTool::Move(const Pointer& pointer) {
  if (!done_) MoveTo(pointer.cell);
}

bool FloatingPasteTool::Release(const Pointer& /*pointer*/) { return done_; }

bool FloatingPasteTool::Cancel() {
  if (done_) return false;
  done_ = true;
  ShowPreview({});
  Say("Einfügen verworfen");
  return true;
}

bool FloatingPasteTool::Key(GestureKey key) {
  if (done_) return false;
  switch (key) {
    case GestureKey::Left: MoveTo({at_.column - 1, at_.row}); break;
    case GestureKey::Right: MoveTo({at_.column + 1, at_.row}); break;
    case GestureKey::Up: MoveTo({at_.column, at_.row - 1}); break;
    case GestureKey::Down: MoveTo({at_.column, at_.row + 1}); break;
    case GestureKey::Place: Place(); break;
  }
  if (!done_) Say("Spalte " + std::to_string(at_.column) + ", Zeile " + std::to_string(at_.row));
  return true;
}

void FloatingPasteTool::Place() {
  done_ = true;
  ShowPreview({});
  const int changed = target_.document.Apply(PlaceRegion(region_, at_));
  target_.selection = InGrid(region_.PlacedAt(at_));
  Say("Ausschnitt gesetzt: " + CellCountWords(changed) + " geändert");
}

}  // namespace leveleditor
