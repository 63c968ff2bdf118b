// leveleditor_firstframe PROGRAM [ARGUMENT...]
//
// The start-up of a windowed program as its user meets it: from just before the
// process is created to the first frame it shows. Starts PROGRAM on the X display
// in DISPLAY, waits for its top-level window to be mapped and then for the first
// drawing into that window, prints the time in microseconds and ends the program
// (SIGTERM). The drawing is seen through the X Damage extension on the root
// window, which reports what is drawn into any window on the screen.
//
// Exit status 0 with the figure on stdout; 1 when the display or the program fails
// or nothing is drawn within 30 seconds.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Timeout = std::chrono::seconds(30);

int Fail(const char* what) {
  (void)std::fprintf(stderr, "leveleditor_firstframe: %s\n", what);
  return 1;
}

struct Rectangle {
  int x, y, width, height;
  bool Intersects(const xcb_rectangle_t& r) const {
    return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
  }
};

// Waits for the next event until the deadline; nothing when it passes.
xcb_generic_event_t* NextEvent(xcb_connection_t* connection, Clock::time_point deadline) {
  while (true) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) return event;
    if (xcb_connection_has_error(connection)) return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return nullptr;
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: leveleditor_firstframe PROGRAM [ARGUMENT...]");

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return Fail("cannot open the display");
  const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(connection, &xcb_damage_id);
  if (damageExtension == nullptr || !damageExtension->present) return Fail("the display has no Damage extension");
  std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

  // Top-level windows being mapped, and every drawing on the screen.
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  const xcb_damage_damage_t damage = xcb_generate_id(connection);
  xcb_damage_create(connection, damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) return Fail("cannot start the program");
  const Clock::time_point deadline = start + Timeout;

  std::optional<Rectangle> window;
  std::optional<Clock::time_point> firstFrame;
  while (!firstFrame) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(NextEvent(connection, deadline), &std::free);
    if (!event) break;
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY && !window) {
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
      if (map->event != root || map->override_redirect) continue;
      std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
          xcb_get_geometry_reply(connection, xcb_get_geometry(connection, map->window), nullptr), &std::free);
      if (geometry) window = Rectangle{geometry->x, geometry->y, geometry->width, geometry->height};
    } else if (type == damageExtension->first_event + XCB_DAMAGE_NOTIFY && window) {
      const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event.get());
      if (window->Intersects(notify->area)) firstFrame = Clock::now();
    }
  }

  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  xcb_disconnect(connection);
  if (!firstFrame) return Fail(window ? "the window showed nothing" : "no window was mapped");
  std::printf("%lld\n", static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::microseconds>(*firstFrame - start).count()));
  return 0;
}
