#pragma once
// The drawing area of the editor window: shows the level's picture and reports the
// mouse over it.

#include <QWidget>
#include <memory>

#include "DrawingSurface.h"

namespace leveleditor {

class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);
  ~TImage() override;

  // The picture drawn on. It is made on first use with the area's size at that
  // moment and keeps that size for good, however the area is resized later.
  DrawingSurface& Canvas();

  // The picture, or null while nothing has been drawn yet.
  const DrawingSurface* Picture() const { return surface_.get(); }

 signals:
  // A button went down; the second press of a double-click is reported too.
  // `buttons` is every button held after the press; x and y are relative to the
  // area's top-left pixel.
  void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
  // The pointer moved while a button was held. During a drag the platform keeps
  // reporting moves here after the pointer has left the area, so x and y can lie
  // beyond it on any side.
  void MouseMove(Qt::MouseButtons buttons, int x, int y);
  // A button went up; `buttons` is what is still held.
  void MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::unique_ptr<DrawingSurface> surface_;
};

}  // namespace leveleditor
