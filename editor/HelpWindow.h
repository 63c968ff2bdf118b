#pragma once
// The help window that F1 opens: every key and gesture of the editor, in German,
// by topic. A window of its own beside the editor, which it leaves as it is;
// Escape or its close button closes it.

#include <QDialog>
#include <QString>
#include <QTextEdit>

namespace leveleditor {

// The help text as HTML: a heading for each topic, then a paragraph for each key or
// gesture, with what it does.
QString HelpText();

class HelpWindow : public QDialog {
 public:
  explicit HelpWindow(QWidget* parent);

 protected:
  // Each opening starts at the first topic, with the keyboard in the text.
  void showEvent(QShowEvent* event) override;

 private:
  QTextEdit* text_;
};

}  // namespace leveleditor
