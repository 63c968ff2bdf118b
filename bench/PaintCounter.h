#pragma once
// Counts the paint events an object receives, as an event filter: how the
// benchmarks tell that a widget painted.

#include <QEvent>
#include <QObject>

class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};
