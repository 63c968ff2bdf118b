#pragma once
// The changes of cells that the tools and keys make, built from the grid as it is:
// each is applied as one step (LevelDocument::Apply). And what screen readers are
// told of them.

#include <optional>
#include <string>
#include <vector>

#include "CellRect.h"
#include "GridGeometry.h"
#include "LevelDocument.h"
#include "LevelGrid.h"
#include "LevelRegion.h"

namespace leveleditor {

// Every cell of `cells` given `code`.
CellEdit PaintCells(const std::vector<Cell>& cells, CellCode code);

// Every cell of `rect` given `code`.
CellEdit FillRect(CellRect rect, CellCode code);

// The cells of `rect` mirrored left to right (or top to bottom) inside it.
CellEdit MirrorRect(const LevelGrid& grid, CellRect rect, bool leftToRight);

// `region` with its top-left cell at `at`: the cells that fall outside the grid
// are left out.
CellEdit PlaceRegion(const LevelRegion& region, Cell at);

// The cells of `from` emptied, then `region` placed at `at`: a selection moved.
CellEdit MoveRegion(const LevelRegion& region, CellRect from, Cell at);

// Every cell inside `within` that holds `from` given `to`.
CellEdit ReplaceKind(const LevelGrid& grid, CellRect within, CellCode from, CellCode to);

// Every cell of `grid`, as the edit that makes the level that grid.
CellEdit WholeLevel(const LevelGrid& grid);

// The part of `rect` that lies in the grid; nothing where none does.
std::optional<CellRect> InGrid(CellRect rect);

// The name of a kind as the radio buttons show it ("Gold"); "?" for a code no
// kind has.
std::string KindCaption(CellCode code);
// A cell as screen readers hear the cell cursor's: "Gold, Spalte 3, Zeile 4", with
// "unbekannt" for a code no kind has.
std::string CellWords(const LevelGrid& grid, Cell cell);
// "1 Zelle", "12 Zellen".
std::string CellCountWords(int count);
// "Gold: 1 Zelle", "Gold: 12 Zellen".
std::string CellsOfKind(CellCode code, int count);
// "Gold ersetzt durch Mauer: 37 Zellen".
std::string KindReplaced(CellCode from, CellCode to, int count);
// "12 × 5 Zellen, Spalte 3, Zeile 4": a rectangle's size and its top-left cell,
// numbered as screen readers hear the cursor's cell.
std::string DescribeRect(CellRect rect);
// "Auswahl: " and the rectangle described.
std::string SelectionMade(CellRect rect);

}  // namespace leveleditor
