#pragma once
// Turns Qt's failure to open a display into one clear line and exit status 1.
//
// Without a display Qt's platform plugin cannot start; Qt then prints several
// lines about plugins and calls abort(), which desktops report as a crash. While
// a guard lives (around the construction of the application object), Qt's
// messages are held back. A fatal one about the platform plugin ends the program
// with NoDisplayMessage() on stderr and status 1; any other fatal one is passed
// on with the held messages, as Qt would have printed them. Release() (or the
// guard's end) passes the held messages on and restores the previous handler.

#include <QtGlobal>
#include <string>

namespace leveleditor {

// The line printed when no display can be opened. Names the variables that chose
// the display (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM) with their values, or
// asks whether DISPLAY or WAYLAND_DISPLAY is set when none is. Control characters
// in the values are escaped, so that a value cannot fake further lines.
std::string NoDisplayMessage(const char* display, const char* waylandDisplay, const char* platform);

class PlatformStartGuard {
 public:
  PlatformStartGuard();
  ~PlatformStartGuard();
  PlatformStartGuard(const PlatformStartGuard&) = delete;
  PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

  void Release();

 private:
  QtMessageHandler previous_;
  bool released_ = false;
};

}  // namespace leveleditor
