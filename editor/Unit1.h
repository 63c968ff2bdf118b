#pragma once
// The editor window: the drawing area, the choice of object kind, the level name
// and the buttons to save and to end; painting the level with the mouse.

#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "GridGeometry.h"
#include "ObjectKind.h"

class QRadioButton;
namespace Ui {
class TForm1;
}

namespace leveleditor {

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from its layout, then runs FormCreate.
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

 protected:
  // Image1 fills the window above Panel1, which stays docked to the bottom edge
  // at its own height.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Event handlers, bound to the controls in the constructor.
  void FormCreate();
  void Image1MouseDown(Qt::MouseButton Button, Qt::MouseButtons Buttons, int X, int Y);
  void Image1MouseMove(Qt::MouseButtons Buttons, int X, int Y);
  void Image1MouseUp(Qt::MouseButton Button, Qt::MouseButtons Buttons, int X, int Y);
  void BSpeichernClick();
  void BEndeClick();

  // Makes the checked radio button the one the Tab key stops at.
  void UpdateKindTabStop();
  // Sets the drawing colours and CurrentCode from the checked radio button.
  void ApplyKind();
  // Paints the cell at a pixel position of the drawing area, and every cell on
  // the line to it from the cell of the stroke's previous event.
  void PaintAt(int X, int Y);
  // Draws one cell of the grid in the current colours and stores CurrentCode.
  void PaintCell(Cell cell);

  // Binds a control's signal to one of the handlers above, which then runs through
  // the application's error report (TApplication::RunHandler).
  template <typename Sender, typename Signal, typename... Args>
  void Bind(Sender* sender, Signal signal, void (TForm1::*handler)(Args...));

  std::unique_ptr<Ui::TForm1> ui_;
  int panelHeight_ = 0;
  // The radio buttons of ObjectKinds, in that order.
  std::array<QRadioButton*, ObjectKinds.size()> kindButtons_{};
  // The cell of the current stroke's latest press or move; none between strokes.
  std::optional<Cell> strokeCell_;
};

// The program's one editor window, while it exists.
extern TForm1* Form1;

}  // namespace leveleditor
