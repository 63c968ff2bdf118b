// The editor window's own cost against the floor the platform sets for the same
// work, all on the offscreen platform and through the application's event delivery:
//   press:  a mouse press on the drawing area, until the changed square is painted
//           into the window's backing store; floor: the same press on a bare area
//           that asks for the same square to be repainted and paints nothing;
//   stroke: a left drag whose moves jump across the whole grid, each move painted
//           before the next arrives, as at a gaming mouse's 1,000 reports a second;
//           its cost per painted cell is taken on top of the press;
//   start:  creating the editor window, showing it and its first complete paint;
//           floor: a plain window with the same controls, shown and painted;
//   start/open: the same start with a painted level opened before the window
//           shows, as `leveleditor FILE` does (reported beside start; the goal for
//           opening is held by bench/measure-startup, on the whole process);
//   undo:   undoing and redoing a stroke over all 2,720 cells, each painted into
//           the backing store (reported, no floor);
//   history: the heap the undo history holds after 10,000 strokes (reported).
// Every figure first checks that its work really reaches the backing store.

#include "EditorBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QMouseEvent>
#include <QRadioButton>
#include <QWindow>
#include <memory>
#include <stdexcept>
#include <vector>

#include "CellLine.h"
#include "EditHistory.h"
#include "GridGeometry.h"
#include "ObjectKind.h"
#include "PaintCounter.h"
#include "PlainWindow.h"
#include "ScratchDirectory.h"
#include "TImage.h"
#include "TestLevel.h"
#include "Unit1.h"

namespace leveleditor {
namespace {

// Shows a top-level widget and returns once the platform has exposed it and every
// paint that showing asked for has reached the backing store.
void ShowAndPaint(QWidget* window) {
  window->show();
  QWindow* handle = window->windowHandle();
  while (!handle->isExposed()) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
}

// Paints whatever the window has marked dirty into its backing store and flushes
// it: delivers the update request the widget system posted, as the event loop does
// when it next runs. All posted events are sent, not only that one: the queue drops
// its delivered entries only when it is emptied as a whole, and would otherwise
// grow with every iteration and slow each later delivery.
void PaintPending() { QCoreApplication::sendPostedEvents(); }

// True when showing left nothing to paint: no further paint event arrives when the
// event loop runs.
bool FullyPainted(QWidget* window) {
  PaintCounter counter;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.push_back(window);
  for (QWidget* widget : widgets) widget->installEventFilter(&counter);
  QCoreApplication::processEvents();
  for (QWidget* widget : widgets) widget->removeEventFilter(&counter);
  return counter.paints == 0;
}

// A mouse event as the platform delivers it to a widget; the global position is
// worked out once per benchmark, not per event.
class Mouse {
 public:
  explicit Mouse(QWidget* target) : target_(target), origin_(target->mapToGlobal(QPoint(0, 0))) {}

  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QMouseEvent event(type, QPointF(at), QPointF(at + origin_), button, buttons, modifiers);
    QApplication::sendEvent(target_, &event);
  }
  void Press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
  }
  void Move(QPoint at) const { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint at) const { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

 private:
  QWidget* target_;
  QPoint origin_;
};

QPoint CellCentre(Cell cell) { return {cell.column * CellSize + CellSize / 2, cell.row * CellSize + CellSize / 2}; }

// The cells the presses go to in turn: every cell inside the ring of walls.
std::vector<QPoint> PressPoints() {
  std::vector<QPoint> points;
  for (int row = 1; row < GridRows - 1; ++row) {
    for (int column = 1; column < GridColumns - 1; ++column) points.push_back(CellCentre({column, row}));
  }
  return points;
}

// The editor window, shown and painted, drawing walls.
struct ShownEditor {
  ShownEditor() {
    form.findChild<QRadioButton*>(QStringLiteral("RBMauer"))->setChecked(true);
    ShowAndPaint(&form);
    image = form.findChild<TImage*>(QStringLiteral("Image1"));
  }
  TForm1 form;
  TImage* image = nullptr;
};

// The colour of a pixel of the drawing area as the window's backing store holds it.
QRgb BackingStorePixel(QWidget* area, QPoint at) {
  auto* stored = dynamic_cast<QImage*>(area->window()->backingStore()->paintDevice());
  if (!stored) return 0;
  const QPoint inWindow = area->mapTo(area->window(), at) * stored->devicePixelRatio();
  return stored->pixel(inWindow);
}

// True when a press in the middle of cell (30, 20) reaches the backing store as a wall's
// red square, so that the press figure measures what its name says.
bool PressReachesBackingStore(ShownEditor& editor) {
  const Cell cell{30, 20};
  const QPoint inside = CellCentre(cell);
  if (BackingStorePixel(editor.image, inside) != qRgb(255, 255, 255)) return false;
  Mouse(editor.image).Press(inside);
  PaintPending();
  return BackingStorePixel(editor.image, inside) == qRgb(255, 0, 0);
}

// Presses on `area` at the press points in turn, each painted before the next.
void PressRepeatedly(benchmark::State& state, QWidget* area) {
  const Mouse mouse(area);
  const std::vector<QPoint> points = PressPoints();
  std::size_t next = 0;
  for (auto _ : state) {
    mouse.Press(points[next]);
    PaintPending();
    if (++next == points.size()) next = 0;
  }
}

void BM_PressEditor(benchmark::State& state) {
  ShownEditor editor;
  if (!PressReachesBackingStore(editor)) return state.SkipWithError("the square did not reach the backing store");
  PressRepeatedly(state, editor.image);
}
BENCHMARK(BM_PressEditor);

// The floor of a press: a drawing area of Image1's size and place in a window of
// the editor's size, which on a press asks for the square under the pointer to be
// repainted, and paints nothing. Like Image1 it claims its pixels, so that the
// window's background is not painted beneath it either: what is left is the
// platform's own cost of delivering the press and of repainting and flushing the
// square.
class BareArea : public QWidget {
 public:
  explicit BareArea(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void mousePressEvent(QMouseEvent* event) override { update(SquareAt(event->position().toPoint())); }

 private:
  static QRect SquareAt(QPoint at) {
    return {at.x() / CellSize * CellSize, at.y() / CellSize * CellSize, CellSize, CellSize};
  }
};

void BM_PressFloor(benchmark::State& state) {
  QWidget window;
  window.resize(688, 559);
  auto* area = new BareArea(&window);
  area->setGeometry(0, 0, 688, 433);
  ShowAndPaint(&window);
  PressRepeatedly(state, area);
}
BENCHMARK(BM_PressFloor);

// The stroke: a press at the top-left cell, then moves that jump from one side of
// the grid to the other, each to a different row, so that every move fills in a
// line of 68 cells between flat and fully diagonal.
constexpr Cell StrokeStart{0, 0};
constexpr Cell StrokeMoves[] = {
    {67, 39}, {0, 0},  {67, 20}, {0, 39}, {67, 0}, {0, 10}, {67, 30}, {0, 5}, {67, 35}, {0, 25},
    {67, 15}, {0, 39}, {67, 39}, {0, 20}, {67, 2}, {0, 37}, {67, 12}, {0, 0}, {67, 27}, {0, 33},
};

// The cells the stroke paints, counting a cell again each time a line passes it.
double StrokeCells() {
  double cells = 1;  // the press
  Cell from = StrokeStart;
  for (const Cell to : StrokeMoves) {
    ForEachGridCellOnLine(from, to, [&](Cell) { ++cells; });
    from = to;
  }
  return cells;
}

void Stroke(const Mouse& mouse) {
  mouse.Press(CellCentre(StrokeStart));
  PaintPending();
  for (const Cell to : StrokeMoves) {
    mouse.Move(CellCentre(to));
    PaintPending();
  }
  mouse.Release(CellCentre(StrokeMoves[std::size(StrokeMoves) - 1]));
  PaintPending();
}

// True when a stroke fills in the cells between the pointer's positions and they
// reach the backing store: here the middle cell of the first move's line.
bool StrokeReachesBackingStore(ShownEditor& editor) {
  std::vector<Cell> line;
  ForEachGridCellOnLine(StrokeStart, StrokeMoves[0], [&](Cell cell) { line.push_back(cell); });
  const QPoint inside = CellCentre(line[line.size() / 2]);
  if (BackingStorePixel(editor.image, inside) != qRgb(255, 255, 255)) return false;
  Stroke(Mouse(editor.image));
  return BackingStorePixel(editor.image, inside) == qRgb(255, 0, 0);
}

void BM_StrokeEditor(benchmark::State& state) {
  ShownEditor editor;
  if (!StrokeReachesBackingStore(editor)) return state.SkipWithError("the stroke did not reach the backing store");
  const Mouse mouse(editor.image);
  for (auto _ : state) Stroke(mouse);
  state.counters["cells"] = StrokeCells();
}
BENCHMARK(BM_StrokeEditor);

// A shape over the whole inside of the level (2,508 cells), painted alternately
// in gold and empty so that every iteration changes every one of its cells:
// drawing, storing, the undo history and the repaint included.
constexpr double InsideCells = double{GridColumns - 2} * (GridRows - 2);

template <typename Gesture>
void ShapeOverInside(benchmark::State& state, Gesture gesture) {
  ShownEditor editor;
  auto* gold = editor.form.findChild<QRadioButton*>(QStringLiteral("RBGold"));
  auto* empty = editor.form.findChild<QRadioButton*>(QStringLiteral("RBleer"));
  const Mouse mouse(editor.image);
  bool toGold = true;
  for (auto _ : state) {
    (toGold ? gold : empty)->setChecked(true);
    gesture(mouse);
    PaintPending();
    toGold = !toGold;
  }
  if (GetCell(30, 20) != (toGold ? EmptyCode : GoldCode)) state.SkipWithError("the shape did not paint the inside");
  // The time per changed cell.
  state.counters["per_cell"] =
      benchmark::Counter(InsideCells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FillInside(benchmark::State& state) {
  ShapeOverInside(state, [](const Mouse& mouse) {
    mouse.Press(CellCentre({30, 20}), Qt::ControlModifier);
    mouse.Release(CellCentre({30, 20}));
  });
}
BENCHMARK(BM_FillInside)->Unit(benchmark::kMicrosecond);

void BM_RectangleInside(benchmark::State& state) {
  ShapeOverInside(state, [](const Mouse& mouse) {
    mouse.Press(CellCentre({1, 1}), Qt::ShiftModifier);
    mouse.Move(CellCentre({40, 30}));
    PaintPending();
    mouse.Move(CellCentre({66, 38}));
    PaintPending();
    mouse.Release(CellCentre({66, 38}));
  });
}
BENCHMARK(BM_RectangleInside)->Unit(benchmark::kMicrosecond);

// Creates a window, shows it and lets it paint, once per iteration; destroying it is
// left out of the time.
template <typename MakeWindow>
void StartWindows(benchmark::State& state, MakeWindow makeWindow) {
  for (auto _ : state) {
    auto window = makeWindow();
    ShowAndPaint(window.get());
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

// True when showing the editor window painted it whole: the picture's first wall
// reached the backing store and nothing was left to paint.
bool EditorStartsPainted() {
  TForm1 form;
  ShowAndPaint(&form);
  const QRgb wallInside = BackingStorePixel(form.findChild<TImage*>(QStringLiteral("Image1")), {5, 5});
  return wallInside == qRgb(255, 0, 0) && FullyPainted(&form);
}

void BM_StartEditor(benchmark::State& state) {
  if (!EditorStartsPainted()) return state.SkipWithError("showing did not paint the window whole");
  StartWindows(state, [] { return std::make_unique<TForm1>(); });
}
BENCHMARK(BM_StartEditor)->Unit(benchmark::kMillisecond);

void BM_StartFloor(benchmark::State& state) {
  {
    PlainWindow window;
    ShowAndPaint(&window);
    if (!FullyPainted(&window)) return state.SkipWithError("showing left paints pending");
  }
  StartWindows(state, [] { return std::make_unique<PlainWindow>(); });
}
BENCHMARK(BM_StartFloor)->Unit(benchmark::kMillisecond);

// For the record: the plain window with its group frame drawn in the classic style
// the editor uses for it, which paints for less than the platform's default style.
// Against this one the editor's start shows what its own logic and picture cost.
void BM_StartFloorClassicFrame(benchmark::State& state) {
  StartWindows(state, [] { return std::make_unique<PlainWindow>(PlainWindow::GroupFrame::Classic); });
}
BENCHMARK(BM_StartFloorClassicFrame)->Unit(benchmark::kMillisecond);

// A level file with every kind in it, in a directory of its own.
class PaintedLevelFile {
 public:
  PaintedLevelFile() {
    testsupport::TestLevel level = testsupport::TestLevel::Blank();
    for (int column = 1; column < GridColumns - 1; ++column) {
      for (int row = 1; row < GridRows - 1; ++row) {
        level.Set(column, row, ObjectKinds[static_cast<std::size_t>(column + row) % ObjectKinds.size()].code);
      }
    }
    try {
      directory_.Write(Name, level.Bytes());
      ok_ = true;
    } catch (const std::runtime_error&) {
      ok_ = false;
    }
  }
  bool Ok() const { return ok_; }
  QString Path() const { return QString::fromStdString((directory_ / Name).string()); }

 private:
  static constexpr const char* Name = "painted.lvl";
  testsupport::ScratchDirectory directory_;
  bool ok_ = false;
};

void BM_StartEditorWithLevel(benchmark::State& state) {
  const PaintedLevelFile level;
  if (!level.Ok()) return state.SkipWithError("cannot write the level file");
  {
    TForm1 form;
    if (form.OpenAtStart(level.Path())) return state.SkipWithError("the level did not open");
    ShowAndPaint(&form);
    // Cell (1, 3) holds a wall: (1 + 3) % 4 picks the first kind.
    if (BackingStorePixel(form.findChild<TImage*>(QStringLiteral("Image1")), {15, 35}) != qRgb(255, 0, 0)) {
      return state.SkipWithError("the opened level did not reach the backing store");
    }
  }
  StartWindows(state, [&level] {
    auto form = std::make_unique<TForm1>();
    form->OpenAtStart(level.Path());
    return form;
  });
}
BENCHMARK(BM_StartEditorWithLevel)->Unit(benchmark::kMillisecond);

// A stroke over every cell of the grid, row by row, as one press and its moves.
void StrokeOverEveryCell(const Mouse& mouse) {
  mouse.Press(CellCentre({0, 0}));
  for (int row = 0; row < GridRows; ++row) {
    const bool rightward = row % 2 == 0;
    mouse.Move(CellCentre({rightward ? 0 : GridColumns - 1, row}));
    mouse.Move(CellCentre({rightward ? GridColumns - 1 : 0, row}));
  }
  mouse.Release(CellCentre({0, GridRows - 1}));
  PaintPending();
}

void BM_UndoRedoFullStroke(benchmark::State& state) {
  ShownEditor editor;  // walls are painted
  StrokeOverEveryCell(Mouse(editor.image));
  const QPoint inside = CellCentre({30, 20});
  if (BackingStorePixel(editor.image, inside) != qRgb(255, 0, 0))
    return state.SkipWithError("the stroke did not paint");
  editor.form.Undo();
  PaintPending();
  if (BackingStorePixel(editor.image, inside) != qRgb(255, 255, 255)) {
    return state.SkipWithError("the undo did not reach the backing store");
  }
  editor.form.Redo();
  PaintPending();
  for (auto _ : state) {
    editor.form.Undo();
    PaintPending();
    editor.form.Redo();
    PaintPending();
  }
  state.counters["cells"] = 2 * (CellCount - 212);  // the walls were walls already
}
BENCHMARK(BM_UndoRedoFullStroke)->Unit(benchmark::kMicrosecond);

// The memory of a long session: 10,000 strokes of 10 cells each, every stroke
// changing its cells, kept by the history as the editor keeps them.
void BM_HistoryOfTenThousandStrokes(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    EditHistory history;
    for (int stroke = 0; stroke < 10000; ++stroke) {
      history.BeginStep();
      const int row = 1 + stroke % (GridRows - 2);
      for (int i = 0; i < 10; ++i) {
        history.RecordCell({1 + (stroke + i) % (GridColumns - 2), row}, stroke % 2 ? EmptyCode : GoldCode,
                           stroke % 2 ? GoldCode : EmptyCode);
      }
      history.EndStep();
    }
    bytes = history.HeapBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["KiB"] = static_cast<double>(bytes) / 1024;
  state.counters["B/stroke"] = static_cast<double>(bytes) / 10000;
}
BENCHMARK(BM_HistoryOfTenThousandStrokes)->Unit(benchmark::kMillisecond);

}  // namespace

double StrokeCellsBeyondPress() { return StrokeCells() - 1; }
double InsideCellsBeyondPress() { return InsideCells - 1; }

}  // namespace leveleditor
