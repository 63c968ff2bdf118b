// The plain window as a program of its own, for comparing the editor's resident
// memory after start with that of the same controls and nothing else.

#include <QApplication>

#include "PlainWindow.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  leveleditor::PlainWindow window;
  window.show();
  return QApplication::exec();
}
