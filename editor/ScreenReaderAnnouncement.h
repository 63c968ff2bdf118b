#pragma once
// Short messages for screen readers that are not the name of any control
// ("Level002 geöffnet", "gespiegelt"), spoken whatever control has the focus.
//
// Qt 6.4 has no announcement event, so a message goes out over AT-SPI as a
// notification: an accessible object of the role Notification holding a label
// with the message, which reports itself shown (object:state-changed:showing),
// inside an accessible status bar of the window. Orca speaks a notification that
// is shown as its labels, after its role unless it lies in a status bar, as
// these do ("Level002 geöffnet"), and flashes the labels on a braille display.
// No widget is made: the window, its layout, its tab order and its focus stay as
// they are.

#include <QString>

class QWidget;

namespace leveleditor {

// Has screen readers speak `text` as a notification of `window` (of the window
// that holds it, if it is a control). Does nothing while no assistive technology
// listens, for an empty text, or without a window.
void AnnounceToScreenReaders(QWidget* window, const QString& text);

}  // namespace leveleditor
