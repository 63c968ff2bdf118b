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

class DrawingSurface {
 public:
  // A surface of this size with every pixel white.
  explicit DrawingSurface(QSize size);

  // The outline and fill colours of the squares drawn from now on.
  void SetColours(Rgb outline, Rgb fill);

  // Draws a cell's square in the current colours: a one-pixel outline ring around an
  // 8 x 8 fill. Pixels outside the surface are left out. Returns the rectangle of
  // pixels that were set (empty when the square lies wholly outside).
  QRect DrawCellSquare(Cell cell);

  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  QRgb outline_;
  QRgb fill_;
};

// Draws every wall of the grid, the start picture of a freshly reset level.
void DrawWalls(DrawingSurface& surface, const LevelGrid& grid);

// Draws every cell of the grid in its kind's colours: the picture the editor shows
// once each cell has been painted. Cells with a code no kind has are left white.
void DrawLevel(DrawingSurface& surface, const LevelGrid& grid);

// The size of a surface that holds the whole grid and nothing more: 680 x 400.
inline constexpr QSize GridPixelSize{GridColumns * CellSize, GridRows * CellSize};

}  // namespace leveleditor
