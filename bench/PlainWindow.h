#pragma once
// The floor for starting the editor: a plain window of the editor window's size
// holding the same standard controls, at the same places, with the same texts and
// font, and nothing else: no handlers, no level, no picture.

#include <QWidget>

namespace leveleditor {

class PlainWindow : public QWidget {
 public:
  // How the group frame is drawn: in the platform's default style like every other
  // control, or in the classic style, with its caption on the frame's top edge.
  enum class GroupFrame { Platform, Classic };

  explicit PlainWindow(GroupFrame frame = GroupFrame::Platform);
};

}  // namespace leveleditor
