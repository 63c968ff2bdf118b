#include "LevelPreview.h"

#include <QLocale>
#include <optional>

#include "DrawingSurface.h"
#include "IoError.h"
#include "LevelFault.h"
#include "LevelReader.h"

namespace leveleditor {
namespace {

QList<QRgb> KindColours() {
  QList<QRgb> colours;
  for (const ObjectKind& kind : ObjectKinds) colours.append(ToQRgb(kind.fill));
  return colours;
}

// The preview of one read: the level, or why there is none.
LevelPreview PreviewOfFile(const std::string& path) {
  LevelPreview preview;
  try {
    const LevelGrid grid = ReadLevelFile(path);
    preview.cells = CellsPicture(grid);
    preview.counts = CountKinds(grid);
  } catch (const ELevelFileError& error) {
    preview.fault = QStringLiteral("Kein Level: ") + QString::fromStdString(error.Fault());
  } catch (const EInOutError& error) {
    preview.fault = QString::fromStdString(IoErrorText(error.ErrorCode()));
  }
  return preview;
}

}  // namespace

QImage CellsPicture(const LevelGrid& grid) {
  QImage cells(GridColumns, GridRows, QImage::Format_Indexed8);
  cells.setColorTable(KindColours());
  cells.fill(static_cast<uint>(ObjectKinds.size() - 1));
  grid.ForEachCell([&](Cell cell, CellCode code) {
    if (const ObjectKind* kind = FindKindByCode(code)) {
      cells.setPixel(cell.column, cell.row, static_cast<uint>(kind - ObjectKinds.data()));
    }
  });
  return cells;
}

LevelGrid GridOfCellsPicture(const QImage& cells) {
  LevelGrid grid;
  for (int row = 0; row < GridRows; ++row) {
    for (int column = 0; column < GridColumns; ++column) {
      const auto index = static_cast<std::size_t>(cells.pixelIndex(column, row));
      grid.Set({column, row}, ObjectKinds.at(index).code);
    }
  }
  return grid;
}

LevelPreview ReadLevelPreview(const std::string& folder, const std::string& name) {
  const std::string path = folder + '/' + name;
  LevelPreview preview;
  // A second read where the file changed during the first; after that the
  // folder's watch reports the change and the overview asks again.
  for (int read = 0; read < 2; ++read) {
    const std::optional<FileStamp> before = LevelFileStampOf(folder, name);
    preview = PreviewOfFile(path);
    const std::optional<FileStamp> after = LevelFileStampOf(folder, name);
    preview.stamp = after.value_or(FileStamp{});
    if (before == after) break;
  }
  return preview;
}

QString DescribeCounts(const KindCounts& counts) {
  const QLocale german(QLocale::German, QLocale::Germany);
  QStringList parts;
  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    parts.append(german.toString(counts.at(i)) + u' ' + QString::fromUtf8(ObjectKinds.at(i).caption));
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace leveleditor
