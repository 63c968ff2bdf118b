// The editor's entry: the application object, the one editor window, the event loop.

#include <QIcon>

#include "TApplication.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  leveleditor::TApplication application(argc, argv);
  // Lets desktops match the window to its launcher entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.leveleditor.Leveleditor"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.leveleditor.Leveleditor.svg")));

  leveleditor::TForm1 window;
  leveleditor::Form1 = &window;
  window.show();
  // Ends with 0 when "Ende" is clicked or the window is closed.
  return application.exec();
}
