#include "PlainWindow.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>

namespace leveleditor {
namespace {

QPushButton* Button(QWidget* parent, const QString& text, QRect geometry) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  return button;
}

QRadioButton* Radio(QWidget* parent, const QString& text, QRect geometry) {
  auto* radio = new QRadioButton(text, parent);
  radio->setGeometry(geometry);
  return radio;
}

}  // namespace

PlainWindow::PlainWindow(GroupFrame frame) {
  setWindowTitle(QStringLiteral("Form1"));
  resize(688, 559);
  QFont controls = font();
  controls.setFamilies({QStringLiteral("Lucida Casual"), QStringLiteral("Comic Neue")});
  controls.setPixelSize(16);
  setFont(controls);

  auto* panel = new QFrame(this);
  panel->setGeometry(0, 433, 688, 126);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setLineWidth(1);

  Button(panel, QStringLiteral("Ende"), {600, 24, 73, 33});
  auto* group = new QGroupBox(QStringLiteral("Objekte"), panel);
  group->setGeometry(24, 8, 137, 113);
  if (frame == GroupFrame::Classic) {
    if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
      classic->setParent(group);
      group->setStyle(classic);
    }
  }
  Radio(panel, QStringLiteral("Mauer"), {32, 24, 105, 25});
  Radio(panel, QStringLiteral("Gold"), {32, 48, 105, 17});
  Radio(panel, QStringLiteral("Schlange"), {32, 72, 121, 17});
  Radio(panel, QStringLiteral("leer"), {32, 88, 113, 25})->setChecked(true);
  Button(panel, QStringLiteral("Speichern"), {232, 80, 105, 25});
  auto* edit = new QLineEdit(QStringLiteral("Level001"), panel);
  edit->setGeometry(232, 48, 105, 28);
}

}  // namespace leveleditor
