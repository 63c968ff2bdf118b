// leveleditor_overviewprobe overview|floor FOLDER [step|page]
//
// The overview of a large set (Ctrl+G) as its user meets it, in one process on
// the display in DISPLAY, against the floor the platform sets for the same list:
//   overview: the editor window with FOLDER's first level file opened, shown and
//             settled; then TForm1::ShowOverview(), the overview of the folder;
//   floor:    the same editor window; then a plain QListView in the overview's
//             layout (icon mode, uniform item sizes, the same item size and
//             window size) over a plain QAbstractListModel of the folder's level
//             files, whose pictures (CellsPicture, 68 x 40, one pixel a cell) are
//             all read before the clock starts, drawn by a minimal delegate at 3
//             pixels a cell with the name under them.
// Both then scroll the list from top to bottom one step of the scroll bar at a
// time (`step`, the default: a row of levels; `page`: a page, the view's height),
// each step's frame painted at once as the event loop would paint it, and after
// each step wait until every level in view shows its picture, timing every frame
// the list's window paints meanwhile too. A row's step stays within the rows the
// overview reads ahead of those it paints; a page goes beyond them, so that its
// pictures arrive after the step's frame.
//
// Prints one "key value" line per figure (times in ms, memory in KiB):
//   first_frame     from ShowOverview() (or making the floor's view) until the
//                   window's first frame with the list in it is painted and flushed
//   pictures_shown  until then every level of that first view shows its picture
//   listing         LevelFilesOf(FOLDER) alone, before the editor is made
//   step_worst, step_median, steps   the frames of the scroll steps
//   loaded_worst, loaded_frames      the frames painted between steps (pictures
//                   that arrived)
//   settle_worst, settle_median      from a step until every level in view shows
//                   its picture
//   rss_before, rss_after            the resident set before the list was made
//                   (for the floor: before its pictures were read) and after the
//                   scroll, each once it has stayed the same for a second
// Exit status 0 with the figures on stdout; 1 when something fails, with the reason.

#include <QAbstractListModel>
#include <QBackingStore>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GridGeometry.h"
#include "LevelFileName.h"
#include "LevelPreview.h"
#include "LevelReader.h"
#include "LevelSet.h"
#include "LevelSetModel.h"
#include "OverviewWindow.h"
#include "PaintCounter.h"
#include "TApplication.h"
#include "Unit1.h"

namespace leveleditor {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& what) {
  (void)std::fprintf(stderr, "leveleditor_overviewprobe: %s\n", what.c_str());
  std::exit(1);
}

long ResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  Fail("no VmRSS in /proc/self/status");
}

// Times every paint of one top-level widget's window: the delivery of the update
// request (or expose) in which Qt paints the widgets into the backing store and
// flushes it to the display.
class ProbeApplication : public TApplication {
 public:
  using TApplication::TApplication;

  // The window whose frames are timed; chosen by `watch` once it exists.
  std::function<bool(QWidget*)> watch;
  QWidget* watched = nullptr;
  std::vector<double> frames;
  // Whether a frame now is one of a scroll step (timed by the step itself).
  bool inStep = false;
  std::vector<double> otherFrames;

  bool notify(QObject* receiver, QEvent* event) override {
    if (!IsFrame(receiver, event)) return TApplication::notify(receiver, event);
    const Clock::time_point start = Clock::now();
    const bool result = TApplication::notify(receiver, event);
    frames.push_back(MsSince(start));
    if (!inStep) otherFrames.push_back(frames.back());
    return result;
  }

 private:
  bool IsFrame(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::UpdateRequest && type != QEvent::Expose) return false;
    if (watched == nullptr && watch) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (watch(widget)) watched = widget;
      }
    }
    if (watched == nullptr) return false;
    return receiver == watched || (watched->windowHandle() != nullptr && receiver == watched->windowHandle());
  }
};

// Runs the event loop until `done` holds; fails after `seconds`.
void RunUntil(const std::function<bool()>& done, const char* what, int seconds = 30) {
  QTimer tick;  // wakes the loop while workers read
  tick.start(1);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > deadline) Fail(std::string("timed out waiting until ") + what);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// The resident set once it has stayed the same for a second, sampled every 50 ms
// while the event loop runs (as bench/measure-memory waits for a started program).
long SettledResidentKib() {
  long last = ResidentKib();
  Clock::time_point steady = Clock::now();
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  while (MsSince(steady) < 1000) {
    if (Clock::now() > deadline) Fail("the resident set did not settle");
    const Clock::time_point sample = Clock::now();
    while (MsSince(sample) < 50) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
    if (const long now = ResidentKib(); now != last) {
      last = now;
      steady = Clock::now();
    }
  }
  return last;
}

// The floor's model: names and pictures, all there before it is shown.
class FloorModel : public QAbstractListModel {
 public:
  FloorModel(std::vector<QString> names, std::vector<QImage> pictures)
      : names_(std::move(names)), pictures_(std::move(pictures)) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) return names_[row];
    if (role == Qt::DecorationRole) return pictures_[row];
    return {};
  }

 private:
  std::vector<QString> names_;
  std::vector<QImage> pictures_;
};

// The floor's delegate: the picture at 3 pixels a cell, unsmoothed, and the name
// under it, in the item size of the overview's delegate (margins of 6 pixels).
class FloorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int Margin = 6;
  static constexpr int Cell = 3;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {GridColumns * Cell + 2 * Margin, GridRows * Cell + option.fontMetrics.height() + 3 * Margin};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    if ((option.state & QStyle::State_Selected) != 0) painter->fillRect(option.rect, option.palette.highlight());
    const QRect picture(option.rect.left() + (option.rect.width() - GridColumns * Cell) / 2, option.rect.top() + Margin,
                        GridColumns * Cell, GridRows * Cell);
    painter->drawImage(picture, index.data(Qt::DecorationRole).value<QImage>());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(
        QRect(option.rect.left(), picture.bottom() + Margin, option.rect.width(), option.fontMetrics.height()),
        Qt::AlignHCenter | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }
};

// The floor's list, set up as the overview sets up its own.
QListView* MakeFloorView(QAbstractItemModel* model) {
  auto* list = new QListView;
  list->setWindowTitle(QStringLiteral("Übersicht"));
  list->setViewMode(QListView::IconMode);
  list->setMovement(QListView::Static);
  list->setResizeMode(QListView::Adjust);
  list->setWrapping(true);
  list->setFlow(QListView::LeftToRight);
  list->setUniformItemSizes(true);
  list->setSpacing(4);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setItemDelegate(new FloorDelegate(list));
  list->setModel(model);
  list->setCurrentIndex(model->index(0, 0));
  const QSize item = list->itemDelegate()->sizeHint(QStyleOptionViewItem(), {});
  list->resize(4 * (item.width() + 2 * list->spacing()) + 40, 3 * (item.height() + 2 * list->spacing()) + 8);
  return list;
}

// The rows of the list whose items the viewport shows, from `from` on (rows are
// laid out in order, left to right and top to bottom).
std::pair<int, int> VisibleRows(QListView& list, int from) {
  const QRect view = list.viewport()->rect();
  const int rows = list.model()->rowCount();
  int first = std::max(0, from);
  while (first > 0 && list.visualRect(list.model()->index(first, 0)).bottom() >= view.top()) --first;
  while (first < rows && !list.visualRect(list.model()->index(first, 0)).intersects(view)) ++first;
  int last = first;
  while (last + 1 < rows && list.visualRect(list.model()->index(last + 1, 0)).top() <= view.bottom()) ++last;
  return {first, last};
}

// The colour of a pixel of the viewport as the window's backing store holds it.
QRgb BackingStorePixel(QWidget* area, QPoint at) {
  auto* stored = dynamic_cast<QImage*>(area->window()->backingStore()->paintDevice());
  if (stored == nullptr) Fail("the backing store holds no image");
  return stored->pixel(area->mapTo(area->window(), at) * stored->devicePixelRatio());
}

void Print(const char* key, double value) { std::printf("%s %.3f\n", key, value); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace leveleditor

int main(int argc, char** argv) {
  using namespace leveleditor;
  const std::string way = argc > 1 ? argv[1] : "";
  const std::string scroll = argc > 3 ? argv[3] : "step";
  if (argc < 3 || argc > 4 || (way != "overview" && way != "floor") || (scroll != "step" && scroll != "page")) {
    Fail("usage: leveleditor_overviewprobe overview|floor FOLDER [step|page]");
  }
  const bool floor = way == "floor";
  const QAbstractSlider::SliderAction action =
      scroll == "page" ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderSingleStepAdd;
  const std::string folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath().toStdString();
  ProbeApplication application(argc, argv);

  // Listing the folder, which the overview does on its first showing, timed alone.
  const Clock::time_point listed = Clock::now();
  std::vector<LevelFileEntry> files = LevelFilesOf(folder);
  const double listing = MsSince(listed);
  if (files.empty()) Fail("no level files in " + folder);

  // The editor with the set's first level, as `leveleditor FOLDER/FIRST.lvl` starts.
  TForm1 editor;
  Form1 = &editor;
  editor.OpenLevel(QString::fromStdString(folder + '/' + files.front().name));
  editor.show();
  RunUntil([&] { return editor.windowHandle()->isExposed(); }, "the editor shows");
  const long before = SettledResidentKib();

  // The floor's pictures are read before its clock starts.
  std::unique_ptr<FloorModel> floorModel;
  std::unique_ptr<QListView> floorView;
  if (floor) {
    std::vector<QString> names;
    std::vector<QImage> pictures;
    for (const LevelFileEntry& entry : files) {
      names.push_back(QString::fromStdString(LevelNameForFile(entry.name)));
      pictures.push_back(CellsPicture(ReadLevelFile(folder + '/' + entry.name)));
    }
    floorModel = std::make_unique<FloorModel>(std::move(names), std::move(pictures));
  }

  // The first frame.
  QListView* list = nullptr;
  PaintCounter viewportPaints;
  application.watch = [&](QWidget* widget) {
    auto* view = floor ? qobject_cast<QListView*>(widget) : widget->findChild<QListView*>();
    if (view == nullptr || (!floor && qobject_cast<OverviewWindow*>(widget) == nullptr)) return false;
    list = view;
    list->viewport()->installEventFilter(&viewportPaints);
    return true;
  };
  const Clock::time_point shown = Clock::now();
  if (floor) {
    floorView.reset(MakeFloorView(floorModel.get()));
    floorView->show();
  } else {
    editor.ShowOverview();
  }
  // The first frame is the first paint of the window in which the list painted.
  double firstFrame = 0;
  RunUntil(
      [&] {
        if (list == nullptr || viewportPaints.paints == 0 || application.frames.empty()) return false;
        if (firstFrame == 0) firstFrame = MsSince(shown);
        return true;
      },
      "the first frame");
  if (list != (floor ? floorView.get() : &editor.Overview()->List())) Fail("timed another window than the list's");
  if (list->model()->rowCount() != static_cast<int>(files.size())) Fail("the list does not hold every level");
  // The first level's picture (or its grey stand-in) is in the backing store: the
  // frame showed the list's items, not an empty viewport. Looked at in its first
  // cell, a wall of every level's ring, so that any level's picture counts.
  const QRect firstItem = list->visualRect(list->model()->index(0, 0));
  const QPoint firstCell(firstItem.left() + (firstItem.width() - GridColumns * 3) / 2 + 1, firstItem.top() + 6 + 1);
  const QRgb base = list->palette().color(QPalette::Base).rgb();
  if (BackingStorePixel(list->viewport(), firstCell) == base) {
    Fail("the first frame shows no level");
  }

  const auto allShown = [&](std::pair<int, int> rows) {
    if (floor) return true;
    for (int row = rows.first; row <= rows.second; ++row) {
      if (!editor.Overview()->Model().IsRead(row)) return false;
    }
    return true;
  };
  // Pictures that arrived are shown once the window has no paint waiting: every
  // posted event delivered (a read picture's change asks for a paint).
  const auto settle = [&](std::pair<int, int> rows, const char* what) {
    RunUntil([&] { return allShown(rows); }, what);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  };
  std::pair<int, int> rows = VisibleRows(*list, 0);
  settle(rows, "the first view's pictures are read");
  const double picturesShown = MsSince(shown);

  // Every step of the scroll bar down to the end, each step's frame painted as
  // the event loop would paint it next: the update request the scroll posted.
  application.frames.clear();
  application.otherFrames.clear();
  QScrollBar* bar = list->verticalScrollBar();
  QWidget* window = list->window();
  std::vector<double> steps;
  std::vector<double> settles;
  while (bar->value() < bar->maximum()) {
    const int paints = viewportPaints.paints;
    const int value = bar->value();
    application.inStep = true;
    const Clock::time_point start = Clock::now();
    bar->triggerAction(action);
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    steps.push_back(MsSince(start));
    application.inStep = false;
    if (bar->value() == value || viewportPaints.paints == paints) Fail("a scroll step painted nothing");
    rows = VisibleRows(*list, rows.first);
    settle(rows, "the pictures in view are read");
    settles.push_back(MsSince(start));
  }
  if (!floor) {
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      if (!editor.Overview()->Model().IsRead(row)) Fail("a level was never read: row " + std::to_string(row));
    }
  }
  const long after = SettledResidentKib();
  // A folder whose levels all fit in the view gives no scroll to time.
  if (steps.empty()) Fail("the list did not scroll: the folder holds too few levels");

  Print("first_frame", firstFrame);
  Print("pictures_shown", picturesShown);
  Print("listing", listing);
  Print("steps", static_cast<double>(steps.size()));
  Print("step_worst", *std::max_element(steps.begin(), steps.end()));
  Print("step_median", Median(steps));
  const std::vector<double>& other = application.otherFrames;
  Print("loaded_frames", static_cast<double>(other.size()));
  Print("loaded_worst", other.empty() ? 0 : *std::max_element(other.begin(), other.end()));
  Print("loaded_median", Median(other));
  Print("settle_worst", *std::max_element(settles.begin(), settles.end()));
  Print("settle_median", Median(settles));
  Print("rss_before", static_cast<double>(before));
  Print("rss_after", static_cast<double>(after));
  Print("viewport_width", list->viewport()->width());
  Print("viewport_height", list->viewport()->height());
  Print("item_width", firstItem.width());
  Print("item_height", firstItem.height());
  return 0;
}
