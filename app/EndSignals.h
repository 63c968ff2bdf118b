#pragma once
// SIGTERM (a kill, a service manager, the system's shutdown), SIGHUP (the terminal
// that started the editor closes) and SIGINT (Ctrl+C in it) end the editor as
// closing its window does, so that an unsaved level is kept rather than its last
// second of painting lost.
//
// The signal handler only writes a byte to a pipe (non-blocking, closed on exec); a
// socket notifier reads it on the thread of the event loop, where the window is
// asked to close. No signal is blocked, so neither a thread's signal mask nor what
// a child inherits changes. A child forked from the editor that meets one of these
// signals before it runs another program (exec resets the handler) takes the
// signal's default action there and leaves the editor alone.

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;
class QWidget;

namespace leveleditor {

class EndSignals : public QObject {
 public:
  // The signals this catches, in this order.
  static constexpr std::array<int, 3> Numbers{SIGTERM, SIGHUP, SIGINT};

  // From now on each of the signals asks `window` to close, as its close button
  // does: its closeEvent runs and decides. Where the close is refused, the program
  // goes on, and the next signal tries again; a signal that comes while a close is
  // under way (its closeEvent showing a message box, say) has the close tried once
  // more if that one is refused. A signal the program was started with ignored
  // (nohup ignores SIGHUP, a shell without job control SIGINT for a job in the
  // background) stays ignored. Only one EndSignals may live at a time. Where the
  // pipe cannot be made, one line on standard error says so, and the signals keep
  // their default actions.
  explicit EndSignals(QWidget& window);
  // The signals take the actions they had before (their default ones) again.
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;
  EndSignals(EndSignals&&) = delete;
  EndSignals& operator=(EndSignals&&) = delete;

 private:
  // The notifier's slot: reads what the handler wrote and closes the window.
  void Arrived();

  QWidget& window_;
  // Reads the pipe; none where it could not be made.
  QSocketNotifier* notifier_ = nullptr;
  // The actions the signals had, for those this catches.
  std::array<struct sigaction, Numbers.size()> previous_{};
  std::array<bool, Numbers.size()> caught_{};
  // A close is under way, and another signal came during it.
  bool closing_ = false;
  bool again_ = false;
};

}  // namespace leveleditor
