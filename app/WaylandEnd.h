#pragma once
// Ends the program on Wayland without Qt's disconnect from the compositor.
//
// Qt's Wayland plugin can hang in that disconnect, in QWaylandDisplay's
// destructor (qtwayland, src/client/qwaylanddisplay.cpp). Two EventThreads read
// from the compositor: one for the default queue, which leaves each of its reads
// to be prepared by the main thread (readAndDispatchEvents, queued to it, calls
// wl_display_prepare_read and sets m_reading), and one that prepares, reads and
// dispatches the queue of frame callbacks itself. The destructor stops the first,
// then the second, and waits for each. When the main thread has prepared a read
// for the first thread and stop() sets m_quitting before that thread runs again,
// its waitForReading() returns false and run() ends with neither
// wl_display_read_events nor wl_display_cancel_read for that read. The second
// thread, woken by the compositor's last messages before it sees its own stop,
// then waits in wl_display_read_events for the read left open, forever, and the
// main thread waits for the second thread. A loaded machine, which leaves a woken
// thread unscheduled for a few milliseconds, makes this frequent. The code that
// lets it happen is the same in every release from 6.4 (Debian 12's) to 6.8, the
// newest read; with no release known to have it fixed, the end below is taken on
// Wayland with every Qt version.

namespace leveleditor {

// Called with the exit status once the event loop has ended. On Wayland it ends
// the process with that status at once: the window and the application object
// are not taken down (nothing in them is left to do, and the compositor discards
// whatever a client leaves when it goes). Elsewhere it returns, and the program
// ends as usual, which on X11 lets Qt hand the clipboard to a clipboard manager.
void EndNowOnWayland(int status);

}  // namespace leveleditor
