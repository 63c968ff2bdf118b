#pragma once
// What assistive technology (a screen reader, over AT-SPI) learns of the editor
// window: the window as a window, the panel as a panel, the four radio buttons
// inside their group "Objekte", the name box as a text of one attribute run
// (AccessibleNameBox), and the drawing area as a table of 40 rows and 68
// columns whose cells are named by their kind and place ("Gold, Spalte 5, Zeile 2").
// Only what is reported changes; the widgets, their layout and behaviour do not.

#include <QString>

#include "GridGeometry.h"

namespace leveleditor {

// Installs the descriptions of the editor's controls. Qt tries the factory
// installed last first, so this one goes before Qt's own for the controls it
// knows and leaves every other object to Qt. Call once the application exists.
void InstallEditorAccessibility();

// How a cell is spoken: its kind in the window's words, then its column and row.
QString AccessibleCellName(Cell cell);

}  // namespace leveleditor
