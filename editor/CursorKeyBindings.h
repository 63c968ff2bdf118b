#pragma once
// Which keys of the drawing area are the keys of the cell cursor, handed to the
// keyboard's tool (KeyboardTool): one table for the canvas, which takes them, and
// the window, which passes them on.

#include <Qt>
#include <optional>

#include "KeyboardTool.h"

namespace leveleditor {

// The arrows, Home, End, Page Up and Page Down (with Shift too, which paints),
// Space and Return, Escape, and the letters F, M, A, R, O, E and Delete, which
// count alone: with Ctrl or Shift they are other keys' (Ctrl+O opens, Shift+O is
// a capital letter). Nothing for any other key.
std::optional<CursorKey> CursorKeyOf(int key, Qt::KeyboardModifiers modifiers);

}  // namespace leveleditor
