#include "Unit1.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "CellLine.h"
#include "DrawingSurface.h"
#include "LevelGrid.h"
#include "SaveLevel.h"
#include "TApplication.h"
#include "TImage.h"
#include "ui_Unit1.h"

namespace leveleditor {

TForm1* Form1 = nullptr;

namespace {

// Where the window opens: its outer top-left corner on the screen. (uic applies
// only the size of the form's geometry, not its position.)
constexpr QPoint WindowPosition{239, 130};

// The controls' font; where Lucida Casual is missing, Comic Neue stands in, and
// where that is missing too, the system's default face.
QFont ControlFont(QFont font) {
  font.setFamilies({QStringLiteral("Lucida Casual"), QStringLiteral("Comic Neue")});
  font.setPixelSize(16);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

// Draws a group box in the classic way, with its caption on the frame's top edge
// rather than above it: the radio buttons that lie over the frame, 16 pixels
// below its top, then stay clear of the frame's line.
void DrawCaptionOnFrame(QGroupBox* group) {
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    classic->setParent(group);  // setStyle does not take ownership
    group->setStyle(classic);
  }
}

}  // namespace

template <typename Sender, typename Signal, typename... Args>
void TForm1::Bind(Sender* sender, Signal signal, void (TForm1::*handler)(Args...)) {
  connect(sender, signal, this, [this, handler](Args... args) {
    TApplication::RunHandler([&] { (this->*handler)(args...); });
  });
}

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()) {
  // The font first, so that every control takes it on as it is made rather than
  // being laid out once in the default font and then again.
  setFont(ControlFont(font()));
  ui_->setupUi(this);
  move(WindowPosition);
  panelHeight_ = ui_->Panel1->height();
  DrawCaptionOnFrame(ui_->RB1);

  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    const std::string_view name = ObjectKinds[i].radioButton;
    kindButtons_[i] = findChild<QRadioButton*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (!kindButtons_[i]) throw std::logic_error("the window has no radio button " + std::string(name));
    connect(kindButtons_[i], &QRadioButton::toggled, this, &TForm1::UpdateKindTabStop);
  }
  UpdateKindTabStop();

  Bind(ui_->Image1, &TImage::MouseDown, &TForm1::Image1MouseDown);
  Bind(ui_->Image1, &TImage::MouseMove, &TForm1::Image1MouseMove);
  Bind(ui_->Image1, &TImage::MouseUp, &TForm1::Image1MouseUp);
  Bind(ui_->BSpeichern, &QPushButton::clicked, &TForm1::BSpeichernClick);
  Bind(ui_->BEnde, &QPushButton::clicked, &TForm1::BEndeClick);

  FormCreate();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int panelTop = height() - panelHeight_;
  ui_->Panel1->setGeometry(0, panelTop, width(), panelHeight_);
  ui_->Image1->setGeometry(0, 0, width(), std::max(panelTop, 0));
}

void TForm1::FormCreate() {
  ResetLevel();
  DrawWalls(ui_->Image1->Canvas(), Level);
}

void TForm1::Image1MouseDown(Qt::MouseButton, Qt::MouseButtons, int X, int Y) {
  // Any button paints; each press begins a new stroke.
  strokeCell_.reset();
  PaintAt(X, Y);
}

void TForm1::Image1MouseMove(Qt::MouseButtons Buttons, int X, int Y) {
  if (Buttons & Qt::LeftButton) PaintAt(X, Y);
}

void TForm1::Image1MouseUp(Qt::MouseButton, Qt::MouseButtons Buttons, int, int) {
  // Paints nothing; once the left button is up, the stroke is over.
  if (!(Buttons & Qt::LeftButton)) strokeCell_.reset();
}

void TForm1::BSpeichernClick() { SaveLevel(QFile::encodeName(ui_->Edit1->text()).toStdString()); }

void TForm1::BEndeClick() {
  // Ends the event loop at once; nothing is saved and nothing is asked.
  QCoreApplication::exit(0);
}

void TForm1::UpdateKindTabStop() {
  // Of the four radio buttons only the checked one is a stop of the Tab key; the
  // arrow keys move between them.
  for (QRadioButton* button : kindButtons_) {
    button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void TForm1::ApplyKind() {
  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    if (!kindButtons_[i]->isChecked()) continue;
    const ObjectKind& kind = ObjectKinds[i];
    ui_->Image1->Canvas().SetColours(kind.outline, kind.fill);
    CurrentCode = kind.code;
  }
}

void TForm1::PaintAt(int X, int Y) {
  const Cell cell = CellAtPoint(X, Y);
  const Cell from = strokeCell_.value_or(cell);
  strokeCell_ = cell;
  ApplyKind();
  // Only the stretch of the line over the grid is visited: a position outside the
  // grid draws and stores nothing.
  ForEachGridCellOnLine(from, cell, [this](Cell onLine) { PaintCell(onLine); });
}

void TForm1::PaintCell(Cell cell) {
  TImage* image = ui_->Image1;
  image->update(image->Canvas().DrawCellSquare(cell));
  SetCell(cell.column, cell.row, CurrentCode);
}

}  // namespace leveleditor
