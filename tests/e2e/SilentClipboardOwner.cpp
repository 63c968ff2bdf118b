// A program that takes the X11 clipboard (the CLIPBOARD selection) and never
// answers a request for it, as a hung program that copied something would: the
// requests reach it as events, which it never reads. It prints "owner" once the
// X server names its window as the clipboard's owner, and holds the clipboard
// until its standard input ends. Exit status 1 where it could not take it.
// Usage: silent_clipboard_owner (with DISPLAY set)

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply) {
  return ReplyPointer<Reply>(reply, &std::free);
}

int Fail(const char* why) {
  std::cerr << "silent_clipboard_owner: " << why << '\n';
  return 1;
}

}  // namespace

int main() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) return Fail("no connection to the X server");
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const char* const name = "CLIPBOARD";
  const auto atom = Owned(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  if (!atom) return Fail("no CLIPBOARD atom");
  // At the server's present time: an owner keeps the time of its ownership to
  // refuse requests older than it, and this one answers none.
  xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
  const auto owner =
      Owned(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
  if (!owner || owner->owner != window) return Fail("the X server did not make this program the clipboard's owner");
  if (!(std::cout << "owner" << std::endl)) return Fail("standard output cannot be written");

  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  xcb_disconnect(connection);
  return 0;
}
