// leveleditor_inputprobe PROGRAM [ARGUMENT...]
//
// Input to screen as a user meets it: from a real pointer event to the changed
// pixels on the screen, for three gestures on the editor's drawing area. Starts
// PROGRAM on the X display in DISPLAY (the editor, or leveleditor_plaincanvas with
// the same cells at the same places), waits for its top-level window to be mapped,
// drawn and quiet, then acts as a user through the XTEST extension, which the
// server takes as real input from a device. Each timed event is sent after the
// window has drawn nothing for a while; its time runs from just before the event
// is sent until every pixel of the squares that the event changes has been drawn
// on the screen, as the X Damage extension on the root window reports (it tells of
// every drawing into any window). After each, the pixel at the centre of each of
// those squares is read back from the screen and must differ from what it was
// before the event.
//
// The gestures, in cells of 10 pixels from the window's top-left corner:
//   first a click on the editor's radio button "Mauer" (walls; the plain canvas
//   has nothing there and paints walls anyway), and an untimed press at (5, 5);
//   press      a left press at (8, 5), which paints that cell;
//   rectangle  with Shift held, a left press at (10, 10) and an untimed move to
//              (12, 11), then the timed move to (30, 20): the rectangle's preview
//              grows by the 225 squares of (10..30, 10..20) not in (10..12, 10..11);
//              then the release, which paints the rectangle;
//   fill       with Ctrl held, an untimed left press at (50, 30), then the timed
//              release in the same cell, which fills the empty inside of the
//              level's ring of walls but for the cells painted before (2,275
//              squares).
// Prints one line for each, its name and the time in microseconds, and ends the
// program (SIGTERM).
//
// Exit status 0 with the figures on stdout; 1 when the display or the program
// fails, when a gesture has not drawn all its squares within 10 seconds, or when
// one of them shows the same colour at its centre as before.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GridGeometry.h"
#include "LevelGrid.h"
#include "ObjectKind.h"
#include "Shapes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// How long one step may take: the window appearing, a gesture being drawn.
constexpr auto StepTimeout = std::chrono::seconds(10);
// How long the window must draw nothing before a timed event is sent, so that no
// drawing of an earlier event can be taken for the drawing of this one.
constexpr auto QuietTime = std::chrono::milliseconds(150);

constexpr int Columns = leveleditor::GridColumns;
constexpr int Rows = leveleditor::GridRows;
constexpr int Side = leveleditor::CellSize;

// Key symbols of the keys held during the gestures.
constexpr xcb_keysym_t ShiftKeysym = 0xffe1;    // Shift_L
constexpr xcb_keysym_t ControlKeysym = 0xffe3;  // Control_L

// Where the editor's radio button "Mauer" lies in its window.
constexpr int WallButtonX = 60;
constexpr int WallButtonY = 469;

using leveleditor::Cell;
using leveleditor::CellCount;

int Index(Cell cell) { return leveleditor::CellIndex(cell); }

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Own(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

// Which pixels of the squares of a set of cells have been drawn: a cell is done
// once damage has covered each of its pixels, in one rectangle or in several.
class Coverage {
 public:
  explicit Coverage(const std::vector<Cell>& cells) : left_(static_cast<int>(cells.size())) {
    slot_.fill(-1);
    for (std::size_t i = 0; i < cells.size(); ++i) slot_.at(Index(cells[i])) = static_cast<int>(i);
    drawn_.resize(cells.size());
  }

  bool Complete() const { return left_ == 0; }

  // Damage over the pixels x..x+width-1, y..y+height-1 of the window.
  void Add(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || x + width <= 0 || y + height <= 0) return;
    const int firstColumn = std::max(x / Side, 0);
    const int lastColumn = std::min((x + width - 1) / Side, Columns - 1);
    const int firstRow = std::max(y / Side, 0);
    const int lastRow = std::min((y + height - 1) / Side, Rows - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = firstColumn; column <= lastColumn; ++column) {
        const int slot = slot_.at(Index({column, row}));
        if (slot < 0 || drawn_[slot].all()) continue;
        const int left = std::max(x, column * Side);
        const int right = std::min(x + width, (column + 1) * Side);
        const int top = std::max(y, row * Side);
        const int bottom = std::min(y + height, (row + 1) * Side);
        if (right - left == Side && bottom - top == Side) {
          drawn_[slot].set();
        } else {
          for (int py = top; py < bottom; ++py) {
            for (int px = left; px < right; ++px) drawn_[slot].set(((py - row * Side) * Side) + (px - column * Side));
          }
        }
        if (drawn_[slot].all()) --left_;
      }
    }
  }

 private:
  std::array<int, CellCount> slot_{};
  std::vector<std::bitset<std::size_t{Side} * Side>> drawn_;
  int left_;
};

class Probe {
 public:
  Probe() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot open the display");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (damage == nullptr || !damage->present) throw std::runtime_error("the display has no Damage extension");
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(connection_, &xcb_test_id);
    if (test == nullptr || !test->present) throw std::runtime_error("the display has no XTEST extension");
    std::free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    shift_ = Keycode(ShiftKeysym);
    control_ = Keycode(ControlKeysym);

    // Top-level windows being mapped, and every drawing on the screen.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    const xcb_damage_damage_t damage_id = xcb_generate_id(connection_);
    xcb_damage_create(connection_, damage_id, root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  ~Probe() {
    // Nothing stays held for the next program on the display.
    if (buttonHeld_) Fake(XCB_BUTTON_RELEASE, 1);
    for (const xcb_keycode_t key : held_) Fake(XCB_KEY_RELEASE, key);
    xcb_flush(connection_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    xcb_disconnect(connection_);
  }

  // Starts the program and waits until its window is shown, drawn and quiet.
  void Start(char** argv) {
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) {
      throw std::runtime_error("cannot start the program");
    }
    const Clock::time_point deadline = Clock::now() + StepTimeout;
    while (window_ == XCB_NONE) {
      const auto event = NextEvent(deadline);
      if (!event) throw std::runtime_error("no window was mapped");
      if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
      if (map->event != root_ || map->override_redirect) continue;
      window_ = map->window;
    }
    const auto geometry = Own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr));
    const auto origin = Own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window_, root_, 0, 0), nullptr));
    if (!geometry || !origin) throw std::runtime_error("the window went away");
    originX_ = origin->dst_x;
    originY_ = origin->dst_y;
    width_ = geometry->width;
    height_ = geometry->height;
    if (width_ < Columns * Side || height_ < Rows * Side) throw std::runtime_error("the window is too small");
    bool drawn = false;
    while (!drawn) {
      const auto event = NextEvent(deadline);
      if (!event) throw std::runtime_error("the window showed nothing");
      drawn = InWindow(event.get()).has_value();
    }
    WaitQuiet();
  }

  void Move(int x, int y) {
    Fake(XCB_MOTION_NOTIFY, 0, originX_ + x, originY_ + y);
    xcb_flush(connection_);
  }
  void MoveToCell(Cell cell) { Move((cell.column * Side) + (Side / 2), (cell.row * Side) + (Side / 2)); }
  void Button(bool press) {
    Fake(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1);
    buttonHeld_ = press;
    xcb_flush(connection_);
  }
  void Key(xcb_keycode_t key, bool press) {
    Fake(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key);
    if (press) {
      held_.push_back(key);
    } else {
      held_.erase(std::remove(held_.begin(), held_.end(), key), held_.end());
    }
    xcb_flush(connection_);
  }
  xcb_keycode_t Shift() const { return shift_; }
  xcb_keycode_t Control() const { return control_; }

  // Waits until the window has drawn nothing for QuietTime.
  void WaitQuiet() {
    const Clock::time_point deadline = Clock::now() + StepTimeout;
    Clock::time_point quietFrom = Clock::now();
    while (Clock::now() - quietFrom < QuietTime) {
      if (Clock::now() > deadline) throw std::runtime_error("the window kept drawing");
      const auto event = NextEvent(std::min(deadline, quietFrom + QuietTime));
      if (event && InWindow(event.get())) quietFrom = Clock::now();
    }
  }

  // Sends an event through `send` once the window is quiet and returns the time
  // until the squares of `cells` are drawn, having checked that each of them
  // shows another colour at its centre than before.
  template <typename Send>
  std::chrono::microseconds Timed(const char* what, const std::vector<Cell>& cells, Send send) {
    WaitQuiet();
    const std::vector<uint32_t> before = Centres(cells);
    Coverage coverage(cells);
    const Clock::time_point start = Clock::now();
    send();
    const Clock::time_point deadline = start + StepTimeout;
    Clock::time_point end = start;
    while (!coverage.Complete()) {
      const auto event = NextEvent(deadline);
      if (!event) throw std::runtime_error(std::string(what) + ": its squares were not drawn");
      end = Clock::now();
      if (const auto area = InWindow(event.get())) coverage.Add(area->x, area->y, area->width, area->height);
    }
    const std::vector<uint32_t> after = Centres(cells);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (after[i] == before[i]) {
        throw std::runtime_error(std::string(what) + ": cell " + std::to_string(cells[i].column) + "," +
                                 std::to_string(cells[i].row) + " was drawn but did not change");
      }
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(end - start);
  }

 private:
  using EventPtr = ReplyPtr<xcb_generic_event_t>;

  xcb_keycode_t Keycode(xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping = Own(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    if (!mapping) throw std::runtime_error("cannot read the keyboard mapping");
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int key = 0; key < count; ++key) {
      for (int i = 0; i < perKey; ++i) {
        if (symbols[(key * perKey) + i] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + key);
      }
    }
    throw std::runtime_error("the keyboard has no Shift or Control key");
  }

  void Fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) {
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE,
                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
  }

  // Waits for the next event until the deadline; nothing when it passes.
  EventPtr NextEvent(Clock::time_point deadline) {
    while (true) {
      if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return Own(event);
      if (xcb_connection_has_error(connection_)) throw std::runtime_error("the display closed the connection");
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return Own<xcb_generic_event_t>(nullptr);
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 1)));
    }
  }

  // The part of the window that a Damage event reports drawn, in the window's
  // pixels; nothing for other events and for drawing elsewhere.
  std::optional<xcb_rectangle_t> InWindow(const xcb_generic_event_t* event) const {
    if ((event->response_type & 0x7f) != damageEvent_ || window_ == XCB_NONE) return std::nullopt;
    const xcb_rectangle_t& area = reinterpret_cast<const xcb_damage_notify_event_t*>(event)->area;
    const int left = std::max<int>(area.x, originX_);
    const int top = std::max<int>(area.y, originY_);
    const int right = std::min<int>(area.x + area.width, originX_ + width_);
    const int bottom = std::min<int>(area.y + area.height, originY_ + height_);
    if (left >= right || top >= bottom) return std::nullopt;
    return xcb_rectangle_t{static_cast<int16_t>(left - originX_), static_cast<int16_t>(top - originY_),
                           static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top)};
  }

  // The pixel values at the centres of the cells' squares, read from the screen.
  std::vector<uint32_t> Centres(const std::vector<Cell>& cells) {
    int firstColumn = Columns;
    int lastColumn = -1;
    int firstRow = Rows;
    int lastRow = -1;
    for (const Cell cell : cells) {
      firstColumn = std::min(firstColumn, cell.column);
      lastColumn = std::max(lastColumn, cell.column);
      firstRow = std::min(firstRow, cell.row);
      lastRow = std::max(lastRow, cell.row);
    }
    const int x = originX_ + (firstColumn * Side) + (Side / 2);
    const int y = originY_ + (firstRow * Side) + (Side / 2);
    const int width = ((lastColumn - firstColumn) * Side) + 1;
    const int height = ((lastRow - firstRow) * Side) + 1;
    const auto image = Own(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0U),
        nullptr));
    if (!image) throw std::runtime_error("cannot read the screen");
    const uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    if (length < width * height * 4) throw std::runtime_error("the screen's pixels are not 32 bits wide");
    const int stride = length / height;
    std::vector<uint32_t> centres;
    centres.reserve(cells.size());
    for (const Cell cell : cells) {
      const std::ptrdiff_t offset = (std::ptrdiff_t{cell.row - firstRow} * Side * stride) +
                                    (std::ptrdiff_t{cell.column - firstColumn} * Side * 4);
      const uint8_t* pixel = data + offset;
      centres.push_back(uint32_t{pixel[0]} | (uint32_t{pixel[1]} << 8U) | (uint32_t{pixel[2]} << 16U));
    }
    return centres;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_NONE;
  uint8_t damageEvent_ = 0;
  xcb_keycode_t shift_ = 0;
  xcb_keycode_t control_ = 0;
  pid_t pid_ = 0;
  xcb_window_t window_ = XCB_NONE;
  int originX_ = 0;
  int originY_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool buttonHeld_ = false;
  std::vector<xcb_keycode_t> held_;
};

// The level as the gestures leave it, to know which squares the next one changes:
// a ring of walls around an empty inside at the start, as in the editor.
class Walls {
 public:
  Walls() { grid_.Reset(); }

  void Set(const std::vector<Cell>& cells) {
    for (const Cell cell : cells) grid_.Set(cell, leveleditor::WallCode);
  }

  // The empty cells joined to `start` through empty neighbours.
  std::vector<Cell> EmptyRegion(Cell start) const { return leveleditor::FloodRegion(grid_, start); }

 private:
  leveleditor::LevelGrid grid_;
};

bool InRectangle(Cell cell, Cell a, Cell b) {
  return cell.column >= std::min(a.column, b.column) && cell.column <= std::max(a.column, b.column) &&
         cell.row >= std::min(a.row, b.row) && cell.row <= std::max(a.row, b.row);
}

// The cells of the rectangle with corners `a` and `b` that are not in the one with
// corners `a` and `c`.
std::vector<Cell> Grown(Cell a, Cell b, Cell c) {
  std::vector<Cell> cells = leveleditor::FilledRectangle(a, b);
  cells.erase(std::remove_if(cells.begin(), cells.end(), [&](Cell cell) { return InRectangle(cell, a, c); }),
              cells.end());
  return cells;
}

void Print(const char* what, std::chrono::microseconds time) {
  std::printf("%s %lld\n", what, static_cast<long long>(time.count()));
}

void Run(char** argv) {
  Probe probe;
  probe.Start(argv);
  Walls walls;

  // The kind to paint with, then an untimed press: the first event into the
  // window moves the keyboard focus, which draws in a control of its own.
  probe.Move(WallButtonX, WallButtonY);
  probe.WaitQuiet();
  probe.Button(true);
  probe.Button(false);
  const Cell warmUp{5, 5};
  probe.MoveToCell(warmUp);
  probe.Timed("the first press", {warmUp}, [&] { probe.Button(true); });
  probe.Button(false);
  walls.Set({warmUp});

  const Cell pressed{8, 5};
  probe.MoveToCell(pressed);
  Print("press", probe.Timed("press", {pressed}, [&] { probe.Button(true); }));
  probe.Button(false);
  walls.Set({pressed});

  const Cell corner{10, 10};
  const Cell near{12, 11};
  const Cell far{30, 20};
  probe.Key(probe.Shift(), true);
  probe.MoveToCell(corner);
  probe.Timed("the rectangle's press", {corner}, [&] { probe.Button(true); });
  probe.Timed("the rectangle's first move", Grown(corner, near, corner), [&] { probe.MoveToCell(near); });
  Print("rectangle", probe.Timed("rectangle", Grown(corner, far, near), [&] { probe.MoveToCell(far); }));
  probe.Button(false);
  probe.WaitQuiet();
  probe.Key(probe.Shift(), false);
  walls.Set(leveleditor::FilledRectangle(corner, far));

  const Cell filled{50, 30};
  probe.Key(probe.Control(), true);
  probe.MoveToCell(filled);
  probe.Button(true);
  probe.WaitQuiet();
  Print("fill", probe.Timed("fill", walls.EmptyRegion(filled), [&] { probe.Button(false); }));
  probe.Key(probe.Control(), false);
  probe.WaitQuiet();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    (void)std::fprintf(stderr, "usage: leveleditor_inputprobe PROGRAM [ARGUMENT...]\n");
    return 1;
  }
  try {
    Run(argv + 1);
  } catch (const std::exception& error) {
    (void)std::fprintf(stderr, "leveleditor_inputprobe: %s\n", error.what());
    return 1;
  }
  return 0;
}
