#pragma once
// The white raster picture on which the level's cells are drawn as 10 x 10 squares.

#include <QImage>
#include <QRect>
#include <QSize>

#include "GridGeometry.h"
#include "LevelGrid.h"
#include "ObjectKind.h"

namespace leveleditor {

// A colour as the surface's pixels hold it.
constexpr QRgb ToQRgb(Rgb colour) { return qRgb(colour.red, colour.green, colour.blue); }

// How large a cell's square is drawn: its side and the width of its outline ring,
// both in pixels. The editor's squares are 10 pixels with a one-pixel ring; a
// thumbnail's may be smaller (no ring at all below 4 pixels) or larger.
struct SquareGeometry {
  int side = CellSize;
  int outline = 1;
};

class DrawingSurface {
 public:
  // A surface of this size with every pixel white, on which cells are drawn as
  // squares of `geometry`.
  explicit DrawingSurface(QSize size, SquareGeometry geometry = {});

  // The outline and fill colours of the squares drawn from now on.
  void SetColours(Rgb outline, Rgb fill);

  // Draws a cell's square in the current colours: the outline ring around the fill
  // (for the editor one pixel around 8 x 8). Pixels outside the surface are left
  // out. Returns the rectangle of pixels that were set (empty when the square lies
  // wholly outside).
  QRect DrawCellSquare(Cell cell);

  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  SquareGeometry geometry_;
  QRgb outline_;
  QRgb fill_;
};

// Draws every wall of the grid, the start picture of a freshly reset level.
void DrawWalls(DrawingSurface& surface, const LevelGrid& grid);

// Draws every cell of the grid in its kind's colours: the picture the editor shows
// once each cell has been painted. Cells with a code no kind has are left white.
void DrawLevel(DrawingSurface& surface, const LevelGrid& grid);

// The size of a surface that holds the whole grid and nothing more: 680 x 400.
inline constexpr QSize GridPixelSize{GridColumns * CellSize, GridRows* CellSize};

}  // namespace leveleditor
