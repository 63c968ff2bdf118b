#include "EndSignals.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace {

// The pipe the handler writes to. It is made by the first EndSignals and kept for
// the life of the process: a handler still running on another thread while an
// EndSignals ends never writes into a descriptor that was closed and reused.
// The handler reads the end to write to and the process that made the pipe, which
// are set on the event loop's thread before the handler is installed.
volatile std::sig_atomic_t endWriteEnd = -1;
volatile std::sig_atomic_t endOwner = 0;
int endReadEnd = -1;
// Whether an EndSignals lives.
bool endSignalsLive = false;

// Makes the pipe where it is not made yet; false, with errno, where that failed.
bool MakePipe() {
  if (endReadEnd != -1) return true;
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) return false;
  endReadEnd = ends[0];
  endWriteEnd = ends[1];
  return true;
}

// Reads whatever waits in the pipe.
void DrainPipe() {
  std::array<char, 64> bytes{};
  while (::read(endReadEnd, bytes.data(), bytes.size()) > 0) {
  }
}

}  // namespace

extern "C" {

// Runs on whichever thread the signal meets; makes only async-signal-safe calls.
static void OnEndSignal(int number) {
  const int savedErrno = errno;
  if (::getpid() != endOwner) {
    // A child forked from the editor that has not run another program yet: the
    // signal ends it as it would have without the editor's handler, once this
    // handler returns and the signal is no longer blocked.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    (void)::sigemptyset(&byDefault.sa_mask);
    (void)::sigaction(number, &byDefault, nullptr);
    (void)::raise(number);
  } else {
    const char byte = 1;
    // Where the pipe is full, it already holds a wake-up the notifier has yet to
    // read: nothing is lost when the byte is not written.
    [[maybe_unused]] const ssize_t written = ::write(endWriteEnd, &byte, 1);
  }
  errno = savedErrno;
}

}  // extern "C"

namespace leveleditor {

EndSignals::EndSignals(QWidget& window) : window_(window) {
  if (endSignalsLive) throw std::logic_error("only one EndSignals may live at a time");
  if (!MakePipe()) {
    std::array<char, 256> buffer{};
    (void)std::fprintf(stderr, "leveleditor: SIGTERM, SIGHUP and SIGINT will end the editor at once: %s\n",
                       ::strerror_r(errno, buffer.data(), buffer.size()));
    return;
  }
  endSignalsLive = true;
  // What an earlier EndSignals left unread asks nothing of this window.
  DrainPipe();
  endOwner = ::getpid();
  notifier_ = new QSocketNotifier(endReadEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Arrived(); });

  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  (void)::sigemptyset(&action.sa_mask);
  // System calls the signal interrupts on any thread go on rather than fail with EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < Numbers.size(); ++i) {
    struct sigaction current {};
    if (::sigaction(Numbers[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    caught_[i] = ::sigaction(Numbers[i], &action, &previous_[i]) == 0;
  }
}

EndSignals::~EndSignals() {
  for (std::size_t i = 0; i < Numbers.size(); ++i) {
    if (caught_[i]) (void)::sigaction(Numbers[i], &previous_[i], nullptr);
  }
  if (notifier_ == nullptr) return;
  delete notifier_;
  endSignalsLive = false;
}

void EndSignals::Arrived() {
  // Every signal since the last read asks for the same close.
  DrainPipe();
  if (closing_) {
    again_ = true;
    return;
  }
  closing_ = true;
  bool closed = false;
  do {
    again_ = false;
    closed = window_.close();
  } while (!closed && again_);
  closing_ = false;
  // Closing the window ends the program with 0 once no other window is open. A
  // window that is not the editor window's own (a message box shown while no
  // window was active has no parent) would otherwise keep the program running
  // without its window; the close has decided, so the event loop ends here, as
  // "Ende" ends it.
  if (closed) QCoreApplication::exit(0);
}

}  // namespace leveleditor
