// A child for the kill tests: an editor window on the offscreen platform that
// paints gold without pause, one cell at a time, in one of several ways, and
// writes each cell it has painted to standard output with the moment it did
// ("Level001 12 3 <monotonic nanoseconds>"), until it is killed.
//
// painting_child drag|keys|save|newlevel KEEP_INTERVAL_MS

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LevelKeeper.h"
#include "TApplication.h"
#include "TImage.h"
#include "Unit1.h"

namespace {

using leveleditor::TForm1;
using leveleditor::TImage;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The cell a painting's k-th step reaches: row by row inside the walls.
QPoint CellOf(int step) { return {1 + step % 66, 1 + (step / 66) % 38}; }

QPoint Centre(QPoint cell) { return {cell.x() * 10 + 5, cell.y() * 10 + 5}; }

void Mouse(TImage* image, QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {}) {
  QMouseEvent event(type, QPointF(at), QPointF(image->mapToGlobal(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, modifiers);
  QApplication::sendEvent(image, &event);
}

void Key(QWidget* to, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(type, key, modifiers);
  QApplication::sendEvent(to, &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string way = argv[1];
  leveleditor::LevelKeeper::SetKeepInterval(std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10)));
  leveleditor::TApplication application(argc, argv);
  TForm1 window;
  leveleditor::Form1 = &window;
  auto* image = window.findChild<TImage*>(QStringLiteral("Image1"));
  auto* edit = window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
  auto* save = window.findChild<QPushButton*>(QStringLiteral("BSpeichern"));
  auto* gold = window.findChild<QWidget*>(QStringLiteral("RBGold"));
  if (!image || !edit || !save || !gold) return 3;
  window.ChooseKind(1);  // "Gold"
  window.show();

  int step = 0;
  int inLevel = 0;
  QTimer painter;
  QObject::connect(&painter, &QTimer::timeout, [&] {
    const QPoint cell = CellOf(inLevel);
    if (way == "keys") {
      // One long Shift+Right run along the rows: the cursor starts at the cell.
      if (inLevel == 0) {
        image->setFocus();
        image->SetCursorCell({cell.x(), cell.y()});
        Key(image, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
      }
      const QPoint next = CellOf(inLevel + 1);
      image->SetCursorCell({cell.x(), cell.y()});
      Key(image, QEvent::KeyPress, next.y() == cell.y() ? Qt::Key_Right : Qt::Key_Down, Qt::ShiftModifier);
    } else {
      // One long drag, the left button held from the first cell on.
      if (inLevel == 0) {
        Mouse(image, QEvent::MouseButtonPress, Centre(cell), Qt::LeftButton);
      } else {
        Mouse(image, QEvent::MouseMove, Centre(cell), Qt::LeftButton);
      }
    }
    const std::string name = QFile::encodeName(edit->text()).toStdString();
    (void)std::printf("%s %d %d %lld\n", name.c_str(), cell.x(), cell.y(), static_cast<long long>(Now()));
    (void)std::fflush(stdout);
    ++inLevel;
    ++step;
    if (way == "save" && step % 25 == 0) {
      Mouse(image, QEvent::MouseButtonRelease, Centre(cell), Qt::NoButton);
      save->click();
      inLevel = inLevel % (66 * 38);
      // The next step begins a new drag where this one ended.
      Mouse(image, QEvent::MouseButtonPress, Centre(CellOf(inLevel)), Qt::LeftButton);
    }
    if (way == "newlevel" && step % 40 == 0) {
      Mouse(image, QEvent::MouseButtonRelease, Centre(cell), Qt::NoButton);
      window.NewLevelOfSet();
      inLevel = 0;
    }
  });
  painter.start(4);
  return leveleditor::TApplication::exec();
}
