/*
 * Translates a Qt key in two stages: first the letters and Delete, whose modifiers decide whether
 * they count, then the movement, paint and Escape keys, whose modifiers are not examined.
 */
#include "CursorKeyBindings.h"

namespace leveleditor {
namespace {

std::optional<CursorKey> LetterKeyOf(int key) {
  switch (key) {
    case Qt::Key_F: return CursorKey::Fill;
    case Qt::Key_M: return CursorKey::Mark;
    case Qt::Key_A: return CursorKey::Select;
    case Qt::Key_R: return CursorKey::Rectangle;
    case Qt::Key_O: return CursorKey::Outline;
    case Qt::Key_E: return CursorKey::Replace;
    case Qt::Key_Delete: return CursorKey::Empty;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<CursorKey> CursorKeyOf(int key, Qt::KeyboardModifiers modifiers) {
  if (const std::optional<CursorKey> letter = LetterKeyOf(key)) {
    // The keypad flag is masked out so that Delete on the numeric keypad still counts. Ctrl+O
    // keeps a bit set and gives nothing.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
    return letter;
  }
  // Shift+Left and Left give the same result here, so a caller that treats them differently must
  // look at the modifiers itself.
  switch (key) {
    case Qt::Key_Left: return CursorKey::Left;
    case Qt::Key_Right: return CursorKey::Right;
    case Qt::Key_Up: return CursorKey::Up;
    case Qt::Key_Down: return CursorKey::Down;
    case Qt::Key_Home: return CursorKey::Home;
    case Qt::Key_End: return CursorKey::End;
    case Qt::Key_PageUp: return CursorKey::PageUp;
    case Qt::Key_PageDown: return CursorKey::PageDown;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: return CursorKey::Paint;
    case Qt::Key_Escape: return CursorKey::Escape;
    default: return std::nullopt;
  }
}

}  // namespace leveleditor
