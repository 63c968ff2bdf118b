#pragma once
// The picture of a level as the editor shows it, as a PNG file.

#include <QByteArray>
#include <QImage>

#include "LevelGrid.h"

namespace leveleditor::lvl {

// Draws every cell in its kind's colours on a white surface of the grid's size
// (680 x 400), with the editor's own drawing code, then enlarges it `scale` times,
// each pixel becoming a scale x scale block.
QImage RenderLevel(const LevelGrid& grid, int scale);

// The picture as PNG; empty when encoding failed.
QByteArray EncodePng(const QImage& image);

}  // namespace leveleditor::lvl
