#pragma once
// A level on the clipboard and in drags: copied as the text `lvl show` prints and
// the PNG picture `lvl render` draws; pasted from a level text (what `lvl make`
// reads) or from one local file, as a file manager copies or drags it.

#include <QMimeData>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

#include "LevelGrid.h"
#include "LevelRegion.h"
#include "LevelText.h"

namespace leveleditor {

// The one local file that `data` carries, as the bytes of its name (which the URL
// holds percent-encoded, valid UTF-8 or not): a text/uri-list of one file URL, or
// GNOME's copied-files list of one. Nothing for anything else.
std::optional<std::string> OneLocalFile(const QMimeData* data);

// What the clipboard offers when the cells of `rect` are copied, by default the
// whole level: their text (ShowRegion, for the whole level what `lvl show`
// prints) and their part of the level's picture (what `lvl render` draws).
QMimeData* LevelMimeData(const LevelGrid& grid, CellRect rect = CellRect::WholeGrid());

// A paste that is no level: its text is the report, in German.
class EPasteFailure : public std::runtime_error {
 public:
  explicit EPasteFailure(const QString& report) : std::runtime_error(report.toStdString()) {}
};

// What a paste opens: a file, a level given as text, or a part of a level given
// as text (a rectangle smaller than a level, ParseRegion); where no text is
// offered, a PNG picture of a level or of a part (ReadPictureCells). Throws
// EPasteFailure where `data` holds none of these: copied files that are not one
// local file (several, a remote one, none), neither text nor picture, a text that
// is no level (the report then says where it is none), a picture of anything else.
//
// The clipboard's owner is asked for its list of formats once, and for the data of
// one format chosen from that list: copied files where it offers them, else its
// text. (Qt's X11 clipboard waits 5 s for each answer, and asks again for a list
// it did not get: asking for each format in turn would keep the window waiting for
// each.) Where the list is empty, `clipboardHasOwner` tells whether a program holds
// the clipboard all the same: one that did not answer, which is reported as that.
using PastedLevel = std::variant<std::string, LevelGrid, LevelRegion>;
PastedLevel ReadPastedLevel(const QMimeData* data, const std::function<bool()>& clipboardHasOwner);

// Whether a program holds the X11 clipboard (the CLIPBOARD selection), as the X
// server tells; false where the program does not run on X11. The X server answers
// this itself, without asking the program that holds it.
bool X11ClipboardHasOwner();

// Where and why a text is no level, in German: "Zeile 3, Spalte 12: unerwartet:
// das Zeichen 'x'; eine Zelle ist eines von # $ S .". `text` is the parsed text.
QString DescribeTextError(const TextError& error, std::span<const std::uint8_t> text);

}  // namespace leveleditor
