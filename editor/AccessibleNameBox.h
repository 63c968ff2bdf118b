#pragma once
// The level-name box (Edit1) as screen readers read it: a text field, as Qt's
// own description of a line edit has it, whose whole text is one run of equal
// attributes. Qt 6.4 reports an empty run at each character of a line edit, and
// Orca, which reads a selected text run by run, then drops the last character
// ("Level00 ausgewählt" for "Level001").

#include <QAccessibleWidget>

class QLineEdit;

namespace leveleditor {

class AccessibleNameBox : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  explicit AccessibleNameBox(QLineEdit* edit);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text t, const QString& text) override;
  QAccessible::State state() const override;

  // QAccessibleTextInterface
  void addSelection(int startOffset, int endOffset) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;
  int cursorPosition() const override;
  QRect characterRect(int offset) const override;
  int selectionCount() const override;
  int offsetAtPoint(const QPoint& point) const override;
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  void removeSelection(int selectionIndex) override;
  void setCursorPosition(int position) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  QLineEdit* Edit() const;
};

}  // namespace leveleditor
