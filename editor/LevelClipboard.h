#pragma once
// A level on the clipboard and in drags: copied as the text `lvl show` prints and
// the PNG picture `lvl render` draws; pasted from a level text (what `lvl make`
// reads) or from one local file, as a file manager copies or drags it.

#include <QMimeData>
#include <QString>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

#include "LevelGrid.h"
#include "LevelText.h"

namespace leveleditor {

// The one local file that `data` carries, as the bytes of its name (which the URL
// holds percent-encoded, valid UTF-8 or not): a text/uri-list of one file URL, or
// GNOME's copied-files list of one. Nothing for anything else.
std::optional<std::string> OneLocalFile(const QMimeData* data);

// What the clipboard offers when the level is copied: its text and its picture.
QMimeData* LevelMimeData(const LevelGrid& grid);

// A paste that is no level: its text is the report, in German.
class EPasteFailure : public std::runtime_error {
 public:
  explicit EPasteFailure(const QString& report) : std::runtime_error(report.toStdString()) {}
};

// What a paste opens: a file, or a level given as text. Throws EPasteFailure where
// `data` holds neither (several files, a remote one, no text, a text that is no
// level).
using PastedLevel = std::variant<std::string, LevelGrid>;
PastedLevel ReadPastedLevel(const QMimeData* data);

// Where and why a text is no level, in German: "Zeile 3, Spalte 12: unerwartet:
// das Zeichen 'x'; eine Zelle ist eines von # $ S .". `text` is the parsed text.
QString DescribeTextError(const TextError& error, std::span<const std::uint8_t> text);

}  // namespace leveleditor
