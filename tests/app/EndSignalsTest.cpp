// EndSignals in this process, with windows of the test's own: SIGTERM, SIGHUP and
// SIGINT close the window and end the event loop with 0; a refused close leaves it
// running until the next signal; the signals are caught only while an EndSignals
// lives, never where they were ignored; and children keep their own signals.

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <chrono>
#include <functional>

#include "EndSignals.h"
#include "EventLoopWatchdog.h"
#include "Subprocess.h"

using leveleditor::EndSignals;

namespace {

// A window that refuses as many closes as it is told to, running `onRefuse`
// inside each refused close, and counts the closes asked of it.
class Window : public QWidget {
 public:
  int refusals = 0;
  int closes = 0;
  std::function<void()> onRefuse;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closes;
    if (refusals == 0) {
      event->accept();
      return;
    }
    --refusals;
    if (onRefuse) onRefuse();
    event->ignore();
  }
};

// The action a signal has now.
struct sigaction ActionOf(int number) {
  struct sigaction action {};
  (void)::sigaction(number, nullptr, &action);
  return action;
}

bool IsCaught(int number) {
  const struct sigaction action = ActionOf(number);
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// The bytes waiting in the pipe the handler writes to, which the notifier reads.
int Waiting(const EndSignals& endSignals) {
  const auto* notifier = endSignals.findChild<QSocketNotifier*>();
  int bytes = -1;
  if (notifier == nullptr || ::ioctl(static_cast<int>(notifier->socket()), FIONREAD, &bytes) != 0) return -1;
  return bytes;
}

// What a program started now prints of its own state; empty where it failed.
QString OutputOf(const QString& program, const QStringList& arguments) {
  QProcess child;
  child.start(program, arguments);
  if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return {};
  return QString::fromUtf8(child.readAllStandardOutput());
}

// The lines of a program's /proc/self/status on the signals it blocks, ignores and
// catches, as a program started now has them.
QString SignalsOfAChild() {
  return OutputOf(QStringLiteral("grep"),
                  {QStringLiteral("-E"), QStringLiteral("^Sig(Blk|Ign|Cgt):"), QStringLiteral("/proc/self/status")});
}

// What the open descriptors of a program started now refer to, as ls shows them
// ("3 -> pipe:[INODE]" for a pipe).
QString DescriptorsOfAChild() {
  return OutputOf(QStringLiteral("ls"), {QStringLiteral("-l"), QStringLiteral("/proc/self/fd/")});
}

// The pipe the notifier reads, as /proc names it ("pipe:[INODE]", the same for both
// of its ends).
QString PipeName(const EndSignals& endSignals) {
  const auto* notifier = endSignals.findChild<QSocketNotifier*>();
  struct stat status {};
  if (notifier == nullptr || ::fstat(static_cast<int>(notifier->socket()), &status) != 0) return {};
  return QStringLiteral("pipe:[%1]").arg(status.st_ino);
}

void AddSignalRows() {
  QTest::addColumn<int>("number");
  QTest::newRow("SIGTERM") << SIGTERM;
  QTest::newRow("SIGHUP") << SIGHUP;
  QTest::newRow("SIGINT") << SIGINT;
}

}  // namespace

class EndSignalsTest : public WatchedTest {
  Q_OBJECT

 private slots:
  // The window is closed and the loop ends with 0, also while another window
  // (a message box of no window's, say) stays open.
  void closesTheWindowAndEndsTheLoop_data() { AddSignalRows(); }
  void closesTheWindowAndEndsTheLoop() {
    QFETCH(int, number);
    Window window;
    QWidget other;
    window.show();
    other.show();
    const EndSignals endSignals(window);
    QCOMPARE(::raise(number), 0);
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(window.closes, 1);
    QVERIFY(!window.isVisible());
  }

  // A refused close leaves the window and the loop running; the next signal tries
  // again.
  void refusedCloseWaitsForTheNextSignal_data() { AddSignalRows(); }
  void refusedCloseWaitsForTheNextSignal() {
    QFETCH(int, number);
    Window window;
    window.show();
    const EndSignals endSignals(window);
    window.refusals = 1;
    bool runningAfterRefusal = false;
    // Once the refused close has returned to the event loop.
    window.onRefuse = [&] {
      QTimer::singleShot(0, &window, [&] {
        runningAfterRefusal = window.isVisible() && window.closes == 1;
        (void)::raise(number);
      });
    };
    QCOMPARE(::raise(number), 0);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(runningAfterRefusal);
    QCOMPARE(window.closes, 2);
    QVERIFY(!window.isVisible());
  }

  // A signal that comes while a close is under way, and is read by an event loop
  // that the close runs (as a message box's), has the close tried again once it
  // was refused.
  void signalDuringARefusedCloseTriesAgain_data() { AddSignalRows(); }
  void signalDuringARefusedCloseTriesAgain() {
    QFETCH(int, number);
    Window window;
    window.show();
    const EndSignals endSignals(window);
    auto* notifier = endSignals.findChild<QSocketNotifier*>();
    QVERIFY(notifier != nullptr);
    window.refusals = 1;
    bool readDuringClose = false;
    window.onRefuse = [&] {
      QEventLoop nested;
      const QMetaObject::Connection read = connect(notifier, &QSocketNotifier::activated, &nested, [&] {
        readDuringClose = true;
        nested.quit();
      });
      (void)::raise(number);
      nested.exec();
      disconnect(read);
    };
    QCOMPARE(::raise(number), 0);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(readDuringClose);
    QCOMPARE(window.closes, 2);
  }

  // The signals are caught, with system calls restarted, while an EndSignals
  // lives, and have the actions they had before (in the editor their default
  // ones; here QtTest's report of a fatal signal) again after.
  void caughtOnlyWhileItLives() {
    Window window;
    std::array<void (*)(int), EndSignals::Numbers.size()> before{};
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = ActionOf(EndSignals::Numbers[i]).sa_handler;
    {
      const EndSignals endSignals(window);
      for (std::size_t i = 0; i < before.size(); ++i) {
        const struct sigaction action = ActionOf(EndSignals::Numbers[i]);
        QVERIFY(IsCaught(EndSignals::Numbers[i]));
        QVERIFY(action.sa_handler != before[i]);
        QVERIFY(action.sa_flags & SA_RESTART);
      }
    }
    for (std::size_t i = 0; i < before.size(); ++i) QVERIFY(ActionOf(EndSignals::Numbers[i]).sa_handler == before[i]);
  }

  // A signal ignored at the start (nohup's SIGHUP) stays ignored; the others are
  // caught all the same.
  void ignoredStaysIgnored_data() { AddSignalRows(); }
  void ignoredStaysIgnored() {
    QFETCH(int, number);
    Window window;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    QCOMPARE(::sigaction(number, &ignore, &before), 0);
    {
      const EndSignals endSignals(window);
      QVERIFY(ActionOf(number).sa_handler == SIG_IGN);
      for (const int other : EndSignals::Numbers) {
        if (other != number) QVERIFY(IsCaught(other));
      }
    }
    const bool stillIgnored = ActionOf(number).sa_handler == SIG_IGN;
    QCOMPARE(::sigaction(number, &before, nullptr), 0);
    QVERIFY(stillIgnored);
  }

  // A program started meanwhile inherits the signals and descriptors it would
  // without EndSignals; a child forked and not yet running another program takes
  // a signal's default action and writes nothing to the pipe.
  void childrenKeepTheirOwnSignals_data() { AddSignalRows(); }
  void childrenKeepTheirOwnSignals() {
    QFETCH(int, number);
    const QString without = SignalsOfAChild();
    QVERIFY(!without.isEmpty());
    Window window;
    const EndSignals endSignals(window);
    QCOMPARE(SignalsOfAChild(), without);
    const QString pipe = PipeName(endSignals);
    const QString descriptors = DescriptorsOfAChild();
    // The listing goes to a pipe of the test's, which shows that it names pipes.
    QVERIFY(!pipe.isEmpty() && descriptors.contains(QStringLiteral("pipe:[")));
    QVERIFY2(!descriptors.contains(pipe), qPrintable(descriptors));

    const auto child =
        leveleditor::testsupport::RunSubprocess([number] { (void)::raise(number); }, "", std::chrono::seconds(30));
    QCOMPARE(child.status, 128 + number);
    QCOMPARE(Waiting(endSignals), 0);
    // The same signal here is written, which shows the pipe is the one looked at.
    QCOMPARE(::raise(number), 0);
    QCOMPARE(Waiting(endSignals), 1);
  }
};

QTEST_MAIN(EndSignalsTest)
#include "EndSignalsTest.moc"
