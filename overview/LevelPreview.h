#pragma once
// What the level overview shows of one level file: its cells as a small picture
// and what it holds, or why it is no level. Read on a worker thread.

#include <QImage>
#include <QString>
#include <string>

#include "KindCounts.h"
#include "LevelGrid.h"
#include "LevelSet.h"

namespace leveleditor {

struct LevelPreview {
  // The file's stamp while it was read: the preview shows that version of it.
  FileStamp stamp;
  // One pixel a cell, each the index of its kind in ObjectKinds with the kind's
  // fill colour (CellsPicture); null where the file is no level.
  QImage cells;
  KindCounts counts{};
  // Why the file is no level, in German ("Kein Level: 100 Bytes; ein Level hat
  // 10880"); empty for a level.
  QString fault;

  bool IsLevel() const { return !cells.isNull(); }
};

// The level as one pixel a cell: an 8-bit picture whose pixels are the indexes of
// the cells' kinds in ObjectKinds, shown in the kinds' fill colours. Enlarged by a
// whole factor without smoothing, it is what `lvl render` draws at cells of up to
// three pixels, where a square has no outline.
QImage CellsPicture(const LevelGrid& grid);

// The level of a picture made by CellsPicture.
LevelGrid GridOfCellsPicture(const QImage& cells);

// Reads the level file `name` of `folder` as the editor reads levels
// (ReadLevelFile: a FIFO or a device is refused unread). A file that changed while
// it was read is read once more; the preview carries the stamp it had after the
// read that counts (all zero where it is gone).
LevelPreview ReadLevelPreview(const std::string& folder, const std::string& name);

// "212 Mauer, 14 Gold, 1 Schlange, 2.493 leer": the counts with their kinds'
// captions, in German number format.
QString DescribeCounts(const KindCounts& counts);

}  // namespace leveleditor
