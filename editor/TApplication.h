#pragma once
// The application object: runs the event loop and reports an error that leaves an
// event handler in a message box, after which the program goes on.

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>

namespace leveleditor {

// The title a program carries when it never sets one: the executable's file name
// without its directory, cut at its first ".", every character after the first
// turned to lower case ("/usr/bin/LevelEditor.bin" gives "Leveleditor").
QString ApplicationTitle(const QString& executablePath);

// The text of an error report: the error's own text, followed by "." when the code
// of its last character is greater than that of ".".
QString ErrorReportText(const QString& errorText);

// The text an exception carries: what() read as UTF-8 for a standard exception.
QString ExceptionText(const std::exception_ptr& error);

class TApplication : public QApplication {
  Q_OBJECT

 public:
  // Also loads Qt's own texts (the edit box's context menu, a message box's
  // buttons) in German, whatever the locale, as the whole window is German.
  // Without that translation installed they stay English and all works the same.
  TApplication(int& argc, char** argv);

  // The application title: ApplicationTitle of the running executable.
  static QString Title();

  // Shows the report of an error: a modal box with the error icon, one OK button,
  // the application title as caption and ErrorReportText of the error's text.
  // Returns when the user has closed it.
  static void ShowException(const std::exception_ptr& error);

  // Runs one event handler of the program; an exception leaving it is shown by
  // ShowException and goes no further. Qt's widget libraries are built without
  // exception support, so an exception must be caught before it unwinds through
  // their frames (whose clean-up would be skipped): the window binds each of its
  // handlers through this one function.
  template <typename Handler>
  static void RunHandler(Handler&& handler) noexcept {
    std::exception_ptr error;
    try {
      handler();
      return;
    } catch (...) {
      error = std::current_exception();
    }
    ShowException(error);
  }

  // Delivers an event. The last line of defence for an exception that some other
  // event's processing lets out: it is reported like a handler's, and the program
  // goes on with the next event.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator qtTexts_;
};

}  // namespace leveleditor
