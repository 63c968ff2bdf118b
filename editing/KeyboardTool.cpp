#include "KeyboardTool.h"

#include <algorithm>

#include "CellEdits.h"
#include "ObjectKind.h"
#include "Shapes.h"

namespace leveleditor {

Cell KeyboardTool::Key(CursorKey key, Cell at, bool shift) {
  switch (key) {
    case CursorKey::Paint:
      EndStroke();
      document_.BeginStep();
      document_.Store(at, kind_());
      document_.EndStep();
      spoken_ = CellWords(document_.Grid(), at);
      break;
    case CursorKey::Fill: PaintShape(FloodRegion(document_.Grid(), at)); break;
    case CursorKey::Mark:
      mark_ = at;
      spoken_ = "Ecke: " + CellWords(document_.Grid(), at);
      break;
    case CursorKey::Select:
      selection_ = CellRect::Between(mark_.value_or(at), at);
      mark_.reset();
      spoken_ = SelectionMade(*selection_);
      break;
    case CursorKey::Rectangle:
    case CursorKey::Outline: RectangleOrOutline(key == CursorKey::Rectangle, at); break;
    case CursorKey::Empty:
      if (!selection_) {
        spoken_ = "Keine Auswahl; A wählt aus";
        break;
      }
      EndStroke();
      spoken_ = CellsOfKind(EmptyCode, document_.Apply(FillRect(*selection_, EmptyCode)));
      break;
    case CursorKey::Replace:
      EndStroke();
      spoken_ = ReplaceKindEverywhere(document_, selection_, document_.Grid().Get(at), kind_());
      break;
    case CursorKey::Escape:
      if (selection_) {
        selection_.reset();
        spoken_ = "Auswahl aufgehoben";
      } else if (mark_) {
        mark_.reset();
        spoken_ = "Ecke aufgehoben";
      }
      break;
    default: return Move(key, at, shift);
  }
  return at;
}

Cell KeyboardTool::Move(CursorKey key, Cell at, bool shift) {
  Cell to = at;
  switch (key) {
    case CursorKey::Left: to.column = std::max(at.column - 1, 0); break;
    case CursorKey::Right: to.column = std::min(at.column + 1, GridColumns - 1); break;
    case CursorKey::Up: to.row = std::max(at.row - 1, 0); break;
    case CursorKey::Down: to.row = std::min(at.row + 1, GridRows - 1); break;
    case CursorKey::Home: to.column = 0; break;
    case CursorKey::End: to.column = GridColumns - 1; break;
    case CursorKey::PageUp: to.row = 0; break;
    case CursorKey::PageDown: to.row = GridRows - 1; break;
    default: return at;
  }
  // At the edge the cursor stays: screen readers hear that it did.
  if (to == at) spoken_ = "Rand";
  if (!shift) {
    EndStroke();
    return to;
  }
  // As a left-button drag: its first move paints where it starts, as the press
  // would, then every cell on the way.
  const CellCode kind = kind_();
  if (!stroke_) {
    stroke_ = std::make_unique<BrushTool>(EditTarget{document_, selection_}, kind);
    stroke_->Press({at});
  }
  stroke_->ChooseKind(kind);
  stroke_->PaintLine(at, to);
  return to;
}

void KeyboardTool::EndStroke() {
  if (!stroke_) return;
  stroke_->Release({});
  stroke_.reset();
}

void KeyboardTool::ChooseKind(CellCode kind) {
  if (stroke_) stroke_->ChooseKind(kind);
}

void KeyboardTool::PaintShape(const std::vector<Cell>& cells) {
  EndStroke();
  const CellCode kind = kind_();
  // One message for the whole shape.
  spoken_ = CellsOfKind(kind, document_.Apply(PaintCells(cells, kind)));
}

void KeyboardTool::RectangleOrOutline(bool filled, Cell at) {
  std::optional<std::pair<Cell, Cell>> corners;
  if (mark_) {
    corners = {*std::exchange(mark_, std::nullopt), at};
  } else if (selection_) {
    corners = {selection_->TopLeft(), selection_->BottomRight()};
  } else {
    spoken_ = "Keine Ecke markiert; M markiert eine";
    return;
  }
  PaintShape(filled ? FilledRectangle(corners->first, corners->second)
                    : RectangleOutline(corners->first, corners->second));
}

std::string ReplaceKindEverywhere(LevelDocument& document, std::optional<CellRect> within, CellCode from, CellCode to) {
  const int changed = document.Apply(ReplaceKind(document.Grid(), within.value_or(CellRect::WholeGrid()), from, to));
  return KindReplaced(from, to, changed);
}

}  // namespace leveleditor
