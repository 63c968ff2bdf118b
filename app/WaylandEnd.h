#pragma once
// Ends the program on Wayland without Qt's disconnect from the compositor.
//
// Qt 6.4's Wayland plugin can hang in that disconnect. Two threads of it read
// from the compositor: one reads for the main thread, which prepares each of its
// reads (wl_display_prepare_read), the other reads the frame callbacks. When the
// plugin stops the first thread just after the main thread has prepared a read
// for it, the thread can leave without reading or cancelling it; the second
// thread, woken by the compositor's last messages, then waits in
// wl_display_read_events for that read forever, and the main thread waits for
// the second thread. A loaded machine, which leaves a woken thread unscheduled for
// a few milliseconds, makes this frequent.

namespace leveleditor {

// Called with the exit status once the event loop has ended. On Wayland it ends
// the process with that status at once: the window and the application object
// are not taken down (nothing in them is left to do, and the compositor discards
// whatever a client leaves when it goes). Elsewhere it returns, and the program
// ends as usual, which on X11 lets Qt hand the clipboard to a clipboard manager.
void EndNowOnWayland(int status);

}  // namespace leveleditor
