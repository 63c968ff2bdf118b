#pragma once
// Ends an event loop that runs far longer than any test needs, so that a test whose
// loop would never end (a message box nobody answers, a window that never closes)
// fails within seconds instead of hanging until ctest gives up on the whole run;
// and WatchedTest, the base of the Qt test classes, which runs every test function
// under one.

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>
#include <QtTest>
#include <chrono>

class EventLoopWatchdog : public QObject {
 public:
  // Every test function here takes well under a second, also under the sanitizers.
  static constexpr std::chrono::seconds Limit{10};
  // What QCoreApplication::exec() returns when the watchdog ended it.
  static constexpr int EndedStatus = 124;

  EventLoopWatchdog() {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
  }

  // Starts watching; call at the start of every test function.
  void Arm() {
    fired_ = false;
    timer_.start(Limit);
  }

  // Stops watching. False when the limit was reached and a loop was ended.
  bool Disarm() {
    timer_.stop();
    return !fired_;
  }

 private:
  void Fire() {
    fired_ = true;
    // A modal dialog's loop ends with the dialog; rejecting it leaves every other
    // loop running as it was.
    bool closedDialog = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog && dialog->isVisible() && dialog->isModal()) {
        dialog->reject();
        closedDialog = true;
      }
    }
    // Otherwise every running loop is told to end.
    if (!closedDialog) QCoreApplication::exit(EndedStatus);
  }

  QTimer timer_;
  bool fired_ = false;
};

// The base of the editor's Qt test classes: every test function runs under the
// watchdog, and fails when a loop ran past its limit and was ended. QtTest finds
// init() and cleanup() here as in the class itself.
class WatchedTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { watchdog_.Arm(); }
  void cleanup() { QVERIFY2(watchdog_.Disarm(), "an event loop ran past the watchdog's limit and was ended"); }

 private:
  EventLoopWatchdog watchdog_;
};
