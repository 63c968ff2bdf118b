#pragma once
// Turns Qt's failure to start its platform plugin into one clear line and exit
// status 1.
//
// Without a display, or without a usable platform plugin, Qt prints several lines
// about plugins and calls abort(), which desktops report as a crash. While a guard
// lives (around the construction of the application object), Qt's messages are
// held back. A fatal one about the platform plugin ends the program with status 1
// and one line on stderr, chosen by what Qt logged before: NoDisplayMessage() when
// the plugin could not reach its display server, BrokenPluginMessage() when a
// plugin is there but cannot be loaded, MissingPluginMessage() when none of the
// plugins asked for is installed. Any other fatal message is passed on with the
// held messages, as Qt would have printed them. Release() (or the guard's end)
// passes the held messages on and restores the previous handler.

#include <QtGlobal>
#include <string>

namespace leveleditor {

// The line printed when no display can be opened. Names the variables that chose
// the display (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM) with their values, or
// asks whether DISPLAY or WAYLAND_DISPLAY is set when none is. Control characters
// in the values are escaped, so that a value cannot fake further lines.
std::string NoDisplayMessage(const char* display, const char* waylandDisplay, const char* platform);

// The line printed when the platform plugin asked for (by QT_QPA_PLATFORM, or
// Qt's default) is not installed; names the Debian package that holds it.
std::string MissingPluginMessage(const std::string& plugin);

// The line printed when the plugin is installed but cannot be loaded (a library it
// needs is missing or damaged).
std::string BrokenPluginMessage(const std::string& plugin);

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
