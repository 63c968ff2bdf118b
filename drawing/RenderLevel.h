#pragma once
// The picture of a level as the editor shows it, encoded as PNG or another format
// that Qt's image writers offer: what `lvl render` writes and the editor copies.

#include <QByteArray>
#include <QImage>
#include <string>
#include <vector>

#include "LevelGrid.h"

namespace leveleditor {

// Draws every cell in its kind's colours on a white surface of the grid's size
// (680 x 400), with the editor's own drawing code, then enlarges it `scale` times,
// each pixel becoming a scale x scale block.
QImage RenderLevel(const LevelGrid& grid, int scale);

// The side of a cell in pixels when the whole level must fit within size x size:
// the largest whole number that fits, at least 1.
int CellSideWithin(int size);

// Draws the level within size x size pixels with the editor's own drawing code,
// every cell a square of CellSideWithin(size) pixels: its outline (one pixel for
// every 10 of the side, at least one) while the side is at least 4 pixels, else
// its fill colour only.
// The picture is exactly as large as the grid's cells, or with `square` centred
// on a transparent size x size square (as wide as the picture if that is wider).
QImage RenderLevelWithin(const LevelGrid& grid, int size, bool square);

// The picture types that can be written here, lower case ("bmp", "png", ...).
std::vector<std::string> PictureTypes();

// The picture encoded as `type`, recording 100 dots per inch wherever it is made;
// empty when encoding failed.
QByteArray EncodePicture(const QImage& image, const std::string& type);

}  // namespace leveleditor
