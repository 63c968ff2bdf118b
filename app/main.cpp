// The editor's entry: --help and --version, or the application object, the one
// editor window and the event loop.

#include <QIcon>
#include <QMetaObject>
#include <cstdio>
#include <optional>
#include <string>

#include "EndSignals.h"
#include "InformationOptions.h"
#include "OpenArguments.h"
#include "PlatformStartGuard.h"
#include "TApplication.h"
#include "Unit1.h"
#include "WaylandEnd.h"

namespace {

// The window icon from the PNG renderings compiled in (see packaging/CMakeLists.txt):
// decoding a PNG needs nothing that Qt does not load anyway, while an SVG would
// load QtSvg and its icon engine at every start.
QIcon WindowIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64}) {
    icon.addFile(QStringLiteral(":/icons/%1x%1/apps/org.leveleditor.Leveleditor.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = leveleditor::AnswerInformationOptions(argc, argv)) return *status;

  leveleditor::PlatformStartGuard guard;
  leveleditor::TApplication application(argc, argv);
  guard.Release();
  const leveleditor::OpenArguments arguments = leveleditor::ParseOpenArguments(argc, argv);
  if (arguments.usageError) {
    (void)std::fputs(arguments.usageError->c_str(), stderr);
    return 2;
  }
  // Lets desktops match the window to its launcher entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.leveleditor.Leveleditor"));
  QGuiApplication::setWindowIcon(WindowIcon());

  leveleditor::TForm1 window;
  leveleditor::Form1 = &window;
  // While the window lives and the event loop has not ended, SIGTERM, SIGHUP and
  // SIGINT close it as its close button does (a signal before the loop runs waits
  // for it); before and after, they take their default actions.
  std::optional<leveleditor::EndSignals> endSignals(std::in_place, window);
  // The level is opened before the window shows, so that its first frame holds it;
  // a file that failed is reported once the event loop runs, over the window.
  std::exception_ptr openFailure;
  if (arguments.file) openFailure = window.OpenAtStart(*arguments.file);
  // A start is the blank level (or the file named); levels kept from earlier
  // sessions wait for Ctrl+Shift+T, and one line says so.
  window.ReportKeptLevels();
  window.show();
  if (openFailure) {
    QMetaObject::invokeMethod(
        &window, [openFailure] { leveleditor::TApplication::ShowException(openFailure); }, Qt::QueuedConnection);
  }
  // Ends with 0 when "Ende" is clicked or the window is closed.
  const int status = leveleditor::TApplication::exec();
  endSignals.reset();
  leveleditor::EndNowOnWayland(status);
  return status;
}
