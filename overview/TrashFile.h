#pragma once
// Moving a file to the desktop's trash, as a file manager does, so that the file
// manager can restore it: through GIO, the freedesktop.org trash of GNOME's and
// XFCE's file managers.

#include <string>

namespace leveleditor {

// Moves the file at `path` into the freedesktop.org trash of its volume
// ($XDG_DATA_HOME/Trash for the home folder's file system, made where it is
// missing), with its .trashinfo. Throws EInOutError where it could not be moved;
// the file then stays where it is.
void MoveToTrash(const std::string& path);

}  // namespace leveleditor
