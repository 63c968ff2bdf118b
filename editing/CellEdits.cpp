#include "CellEdits.h"

#include <algorithm>

#include "ObjectKind.h"

namespace leveleditor {

CellEdit PaintCells(const std::vector<Cell>& cells, CellCode code) {
  CellEdit edit;
  edit.reserve(cells.size());
  for (const Cell cell : cells) edit.push_back({cell, code});
  return edit;
}

CellEdit FillRect(CellRect rect, CellCode code) {
  CellEdit edit;
  ForEachCellIn(rect, [&](Cell cell) { edit.push_back({cell, code}); });
  return edit;
}

CellEdit MirrorRect(const LevelGrid& grid, CellRect rect, bool leftToRight) {
  CellEdit edit;
  ForEachCellIn(rect, [&](Cell cell) {
    const Cell source = leftToRight ? Cell{rect.left + rect.right - cell.column, cell.row}
                                    : Cell{cell.column, rect.top + rect.bottom - cell.row};
    edit.push_back({cell, grid.Get(source)});
  });
  return edit;
}

CellEdit PlaceRegion(const LevelRegion& region, Cell at) {
  CellEdit edit;
  for (int row = 0; row < region.Height(); ++row) {
    for (int column = 0; column < region.Width(); ++column) {
      const Cell cell{at.column + column, at.row + row};
      if (IsInGrid(cell)) edit.push_back({cell, region.At(column, row)});
    }
  }
  return edit;
}

CellEdit MoveRegion(const LevelRegion& region, CellRect from, Cell at) {
  // Later stores of a cell win: the placed region over the emptied place.
  CellEdit edit = FillRect(from, EmptyCode);
  const CellEdit placed = PlaceRegion(region, at);
  edit.insert(edit.end(), placed.begin(), placed.end());
  return edit;
}

CellEdit ReplaceKind(const LevelGrid& grid, CellRect within, CellCode from, CellCode to) {
  CellEdit edit;
  if (from == to) return edit;
  ForEachCellIn(within, [&](Cell cell) {
    if (grid.Get(cell) == from) edit.push_back({cell, to});
  });
  return edit;
}

CellEdit WholeLevel(const LevelGrid& grid) {
  CellEdit edit;
  edit.reserve(CellCount);
  grid.ForEachCell([&](Cell cell, CellCode code) { edit.push_back({cell, code}); });
  return edit;
}

std::optional<CellRect> InGrid(CellRect rect) {
  const CellRect clipped{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, GridColumns - 1),
                         std::min(rect.bottom, GridRows - 1)};
  if (clipped.left > clipped.right || clipped.top > clipped.bottom) return std::nullopt;
  return clipped;
}

std::string KindCaption(CellCode code) {
  const ObjectKind* kind = FindKindByCode(code);
  return kind ? std::string(kind->caption) : std::string("?");
}

std::string CellCountWords(int count) { return std::to_string(count) + (count == 1 ? " Zelle" : " Zellen"); }

std::string CellsOfKind(CellCode code, int count) { return KindCaption(code) + ": " + CellCountWords(count); }

std::string KindReplaced(CellCode from, CellCode to, int count) {
  return KindCaption(from) + " ersetzt durch " + KindCaption(to) + ": " + CellCountWords(count);
}

std::string CellWords(const LevelGrid& grid, Cell cell) {
  const ObjectKind* kind = IsInGrid(cell) ? FindKindByCode(grid.Get(cell)) : nullptr;
  return std::string(kind ? kind->caption : "unbekannt") + ", Spalte " + std::to_string(cell.column) + ", Zeile " +
         std::to_string(cell.row);
}

std::string DescribeRect(CellRect rect) {
  return std::to_string(rect.Width()) + " × " + std::to_string(rect.Height()) +
         (rect.Count() == 1 ? " Zelle" : " Zellen") + ", Spalte " + std::to_string(rect.left) + ", Zeile " +
         std::to_string(rect.top);
}

std::string SelectionMade(CellRect rect) { return "Auswahl: " + DescribeRect(rect); }

}  // namespace leveleditor
