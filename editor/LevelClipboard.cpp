#include "LevelClipboard.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "PictureCells.h"
#include "RenderLevel.h"

namespace leveleditor {
namespace {

const QString PngType = QStringLiteral("image/png");
const QString TextType = QStringLiteral("text/plain");
const QString Utf8TextType = QStringLiteral("text/plain;charset=utf-8");
// GNOME's file managers put "copy" or "cut" on the first line, then one URL a line.
const QString GnomeCopiedFilesType = QStringLiteral("x-special/gnome-copied-files");

std::optional<std::string> LocalFileOfUrl(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QList<QUrl> CopiedFiles(const QMimeData* data) {
  if (data->hasUrls()) return data->urls();
  QList<QUrl> urls;
  if (!data->hasFormat(GnomeCopiedFilesType)) return urls;
  const QList<QByteArray> lines = data->data(GnomeCopiedFilesType).split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (!lines[i].isEmpty()) urls.append(QUrl::fromEncoded(lines[i]));
  }
  return urls;
}

// A byte of a text, in words that show it even when it is invisible; a byte that
// begins a UTF-8 character shows that character.
QString DescribeByte(std::span<const std::uint8_t> text, std::size_t offset) {
  const std::uint8_t byte = text[offset];
  switch (byte) {
    case '\t': return QStringLiteral("ein Tabulator");
    case '\r': return QStringLiteral("ein Wagenrücklauf");
    case ' ': return QStringLiteral("ein Leerzeichen");
    default: break;
  }
  const QString hex = QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
  if (byte < 0x20 || byte == 0x7f) return QStringLiteral("das Steuerzeichen ") + hex;
  if (byte < 0x80) return QStringLiteral("das Zeichen '%1'").arg(QChar(byte));
  const std::size_t length = std::min<std::size_t>(4, text.size() - offset);
  for (std::size_t size = 2; size <= length; ++size) {
    // A valid character is one that encodes back to exactly its bytes.
    const QByteArray bytes(reinterpret_cast<const char*>(text.data() + offset), static_cast<qsizetype>(size));
    const QString character = QString::fromUtf8(bytes);
    if (character.toUtf8() == bytes && !character.contains(QChar::ReplacementCharacter)) {
      return QStringLiteral("das Zeichen '%1'").arg(character);
    }
  }
  return QStringLiteral("das Byte ") + hex;
}

// A picture as the editor copies it: a part of a level, or a whole one.
PastedLevel PastedPicture(const QByteArray& png) {
  std::optional<LevelRegion> region = ReadPictureCells(QImage::fromData(png, "png"));
  if (!region) {
    throw EPasteFailure(
        QStringLiteral("Kein Level in der Zwischenablage\n"
                       "Das Bild zeigt keine Zellen, wie der Editor sie zeichnet."));
  }
  if (!region->IsWholeLevel()) return *std::move(region);
  LevelGrid grid;
  for (int column = 0; column < GridColumns; ++column) {
    for (int row = 0; row < GridRows; ++row) grid.Set(Cell{column, row}, region->At(column, row));
  }
  return grid;
}

}  // namespace

std::optional<std::string> OneLocalFile(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  const QList<QUrl> urls = CopiedFiles(data);
  if (urls.size() != 1) return std::nullopt;
  return LocalFileOfUrl(urls.front());
}

QMimeData* LevelMimeData(const LevelGrid& grid, CellRect rect) {
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(ShowRegion(LevelRegion::CopiedFrom(grid, rect))));
  const QImage picture = RenderLevel(grid, 1).copy(rect.left * CellSize, rect.top * CellSize, rect.Width() * CellSize,
                                                   rect.Height() * CellSize);
  data->setData(PngType, EncodePicture(picture, "png"));
  return data;
}

PastedLevel ReadPastedLevel(const QMimeData* data, const std::function<bool()>& clipboardHasOwner) {
  // The one question for the list. On X11 a program that answers it names at
  // least the format TARGETS, which the ICCCM has every clipboard owner offer: an
  // empty list from a clipboard that has an owner is one that got no answer.
  if (data == nullptr || data->formats().isEmpty()) {
    if (clipboardHasOwner()) throw EPasteFailure(QStringLiteral("Einfügen: die Zwischenablage antwortet nicht"));
    throw EPasteFailure(QStringLiteral("Einfügen: die Zwischenablage enthält keinen Text"));
  }
  // From here on, hasFormat answers from the list just received without asking
  // the owner again (Qt's X11 clipboard keeps a list it got, a Wayland offer
  // carries its own), and each branch reads the data of one format.
  if (data->hasUrls() || data->hasFormat(GnomeCopiedFilesType)) {
    const QList<QUrl> urls = CopiedFiles(data);
    if (urls.size() == 1) {
      if (std::optional<std::string> file = LocalFileOfUrl(urls.front())) return *std::move(file);
    }
    throw EPasteFailure(QStringLiteral("Einfügen: nur eine einzelne lokale Datei kann als Level geöffnet werden"));
  }
  if (!data->hasFormat(TextType)) {
    if (data->hasFormat(PngType)) return PastedPicture(data->data(PngType));
    throw EPasteFailure(QStringLiteral("Einfügen: die Zwischenablage enthält keinen Text"));
  }
  // The text as QMimeData::text() reads it: as UTF-8 where it is offered so, each
  // byte sequence that is no UTF-8 character becoming U+FFFD.
  const QString textType = data->hasFormat(Utf8TextType) ? Utf8TextType : TextType;
  const QByteArray bytes = QString::fromUtf8(data->data(textType)).toUtf8();
  // Every fault of a longer text lies within its first LevelTextReadLimit bytes.
  const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           std::min<std::size_t>(bytes.size(), LevelTextReadLimit));
  ParsedLevel parsed = ParseLevel(text);
  if (parsed.error) {
    // Less than a level, but a rectangle of cells: a part to be placed.
    if (std::optional<LevelRegion> region = ParseRegion(text); region && !region->IsWholeLevel()) {
      return *std::move(region);
    }
    throw EPasteFailure(QStringLiteral("Kein Level in der Zwischenablage\n") + DescribeTextError(*parsed.error, text));
  }
  return parsed.grid;
}

bool X11ClipboardHasOwner() {
  // Qt's offscreen platform offers the X11 interface too, without a connection.
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return false;
  const QByteArray name = QByteArrayLiteral("CLIPBOARD");
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(connection,
                            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
                            nullptr),
      &std::free);
  if (!atom) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &std::free);
  return owner && owner->owner != XCB_NONE;
}

QString DescribeTextError(const TextError& error, std::span<const std::uint8_t> text) {
  const QString rows = QString::number(GridRows);
  const QString cells = QString::number(GridColumns);
  QString what;
  switch (error.fault) {
    case TextFault::TextEndsEarly:
      what = QStringLiteral("der Text endet nach %1 Zeilen; ein Level hat %2").arg(error.count).arg(rows);
      break;
    case TextFault::LineEndsEarly:
      what = QStringLiteral("die Zeile endet nach %1 Zellen; eine Zeile hat %2").arg(error.count).arg(cells);
      break;
    case TextFault::UnexpectedByte:
      what = QStringLiteral("unerwartet: %1; eine Zelle ist eines von # $ S .").arg(DescribeByte(text, error.offset));
      break;
    case TextFault::LoneCarriageReturn: what = QStringLiteral("ein Wagenrücklauf ohne Zeilenvorschub"); break;
    case TextFault::LineGoesOn:
      what = QStringLiteral("die Zeile geht über %1 Zellen hinaus; eine Zeile hat %1").arg(cells);
      break;
    case TextFault::TextGoesOn:
      what = QStringLiteral("der Text geht über %1 Zeilen hinaus; ein Level hat %1").arg(rows);
      break;
  }
  return QStringLiteral("Zeile %1, Spalte %2: %3").arg(error.line).arg(error.column).arg(what);
}

}  // namespace leveleditor
