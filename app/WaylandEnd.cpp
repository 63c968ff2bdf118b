#include "WaylandEnd.h"

#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace leveleditor {

void EndNowOnWayland(int status) {
  // "wayland", or the name of one of its variants such as "wayland-egl".
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  (void)std::fflush(nullptr);  // nothing better to do if it fails: the process ends now
#ifdef __SANITIZE_ADDRESS__
  // The leak check that would run at the exit: what the window and the
  // application hold is still reachable from this stack, so only real leaks count.
  __lsan_do_leak_check();
#endif
  ::_exit(status);
}

}  // namespace leveleditor
