#pragma once
// Turns Qt's failure to start its platform plugin into one line on standard error
// and exit status 1, where Qt would print several lines and call abort(), which
// desktops report as a crash.
//
// While a guard lives (around the construction of the application object), Qt's
// messages are held back, so that none of them comes before that line. A fatal one
// about the platform plugin ends the program with the line, which tells from what
// Qt logged before whether the display server could not be reached or the plugin
// asked for is not installed or cannot be loaded. Any other fatal message is
// printed after the held ones, and Qt aborts as it always does. Release() (or the
// guard's end) passes the held messages on and restores the previous handler.

namespace leveleditor {

class PlatformStartGuard {
 public:
  PlatformStartGuard();
  ~PlatformStartGuard();
  PlatformStartGuard(const PlatformStartGuard&) = delete;
  PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

  void Release();

 private:
  bool released_ = false;
};

}  // namespace leveleditor
