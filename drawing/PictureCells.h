#pragma once
// The cells of a level read back from its picture: what the editor copies of a
// selection and `lvl render` writes, pasted where no text came with it.

#include <QImage>
#include <optional>

#include "LevelRegion.h"

namespace leveleditor {

// The cells a picture shows when it is exactly what RenderLevel draws of a level,
// or the part of that picture that covers a rectangle of whole cells, at any whole
// scale: every square pixel for pixel a kind's square, nothing else in it. Where
// several scales read (a white picture is empty cells at each), the smallest wins,
// as the editor copies at scale 1. Cells whose code no kind has are drawn white and
// read back empty. Nothing for any other picture.
std::optional<LevelRegion> ReadPictureCells(const QImage& picture);

}  // namespace leveleditor
