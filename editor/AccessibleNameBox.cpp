/*
 * Answers a screen reader's questions about a line edit straight from the widget. Nothing is
 * cached, so each answer reflects the text, cursor and selection of that moment. interface_cast
 * hands out the two text interfaces through which the reader reaches the other methods. End
 * offsets are exclusive, and as a line edit has at most one selection, only selection index 0 has
 * an effect.
 */
#include "AccessibleNameBox.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace leveleditor {

AccessibleNameBox::AccessibleNameBox(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

// The constructor accepts nothing but a QLineEdit, so the unchecked cast holds as long as the
// widget lives.
QLineEdit* AccessibleNameBox::Edit() const { return static_cast<QLineEdit*>(widget()); }

// The result travels as void*, and each base class lies at its own address in the object, so
// `this` must be cast to the very interface asked for.
void* AccessibleNameBox::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString AccessibleNameBox::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return Edit()->text();
  return QAccessibleWidget::text(t);
}

void AccessibleNameBox::setText(QAccessible::Text t, const QString& text) {
  if (t == QAccessible::Value && !Edit()->isReadOnly()) {
    Edit()->setText(text);
    return;
  }
  QAccessibleWidget::setText(t, text);
}

QAccessible::State AccessibleNameBox::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  if (Edit()->isReadOnly()) {
    state.readOnly = true;
  } else {
    state.editable = true;
  }
  state.selectableText = true;
  return state;
}

// There is one selection at most, so adding one replaces the one before.
void AccessibleNameBox::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

QString AccessibleNameBox::attributes(int offset, int* startOffset, int* endOffset) const {
  // The whole text is one run: the box shows it in one font and colour.
  (void)offset;
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

int AccessibleNameBox::cursorPosition() const { return Edit()->cursorPosition(); }

QRect AccessibleNameBox::characterRect(int offset) const {
  // Measured from the start of the box's text area, as the box draws a text that
  // fits it (a level name does; a longer one scrolls, which Qt does not tell).
  const QLineEdit* edit = Edit();
  const QString text = edit->text();
  // The position after the last character is a valid cursor position but has no character, so it
  // gets an empty rectangle.
  if (offset < 0 || offset >= text.size()) return {};
  const QFontMetrics metrics(edit->font());
  QStyleOptionFrame option;
  option.initFrom(edit);
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  // The width of the text before the character gives its left edge: for offset 5 of "Level001",
  // the width of "Level".
  const int left = contents.left() + edit->textMargins().left() + metrics.horizontalAdvance(text.left(offset));
  const QRect rect(left, contents.top() + (contents.height() - metrics.height()) / 2,
                   metrics.horizontalAdvance(text.mid(offset, 1)), metrics.height());
  return {edit->mapToGlobal(rect.topLeft()), rect.size()};
}

int AccessibleNameBox::selectionCount() const { return Edit()->hasSelectedText() ? 1 : 0; }

int AccessibleNameBox::offsetAtPoint(const QPoint& point) const {
  return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
}

void AccessibleNameBox::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // Both offsets are already 0 here, the answer for no selection.
  if (selectionIndex != 0 || !Edit()->hasSelectedText()) return;
  *startOffset = Edit()->selectionStart();
  *endOffset = *startOffset + static_cast<int>(Edit()->selectedText().size());
}

QString AccessibleNameBox::text(int startOffset, int endOffset) const {
  // mid() takes a length of -1 as "up to the end", so a range from 5 to 4 would return the rest of
  // the text.
  if (startOffset > endOffset) return {};
  return Edit()->text().mid(startOffset, endOffset - startOffset);
}

int AccessibleNameBox::characterCount() const { return static_cast<int>(Edit()->text().size()); }

void AccessibleNameBox::scrollToSubstring(int startIndex, int endIndex) {
  // The cursor's moves stand in for scrolling; the last one leaves it at the start of the range.
  Edit()->setCursorPosition(endIndex);
  Edit()->setCursorPosition(startIndex);
}

void AccessibleNameBox::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Edit()->deselect();
}

void AccessibleNameBox::setCursorPosition(int position) { Edit()->setCursorPosition(position); }

void AccessibleNameBox::setSelection(int selectionIndex, int startOffset, int endOffset) {
  // QLineEdit wants a start and a length: 2 to 5 becomes (2, 3).
  if (selectionIndex == 0) Edit()->setSelection(startOffset, endOffset - startOffset);
}

void AccessibleNameBox::deleteText(int startOffset, int endOffset) {
  // The change is made in a copy that replaces the whole text. setText emits textChanged but not
  // textEdited, and leaves the cursor at the end. insertText and replaceText work the same way.
  Edit()->setText(Edit()->text().remove(startOffset, endOffset - startOffset));
}

void AccessibleNameBox::insertText(int offset, const QString& text) {
  Edit()->setText(Edit()->text().insert(offset, text));
}

void AccessibleNameBox::replaceText(int startOffset, int endOffset, const QString& text) {
  Edit()->setText(Edit()->text().replace(startOffset, endOffset - startOffset, text));
}

}  // namespace leveleditor
