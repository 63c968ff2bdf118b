/*
 * Sizes and paints one item of the level list. Both steps derive the picture from a cell rounded
 * to whole device pixels, so the space reserved matches what is drawn while they see the same
 * screen ratio. Everything about the level comes from the index's roles; nothing is kept between
 * calls.
 */
#include "OverviewDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cmath>

#include "GridGeometry.h"
#include "LevelSetModel.h"

namespace leveleditor {
namespace {

constexpr int Margin = 6;
constexpr int FrameWidth = 3;

// The picture's size in the window's pixels on a screen of this ratio.
QSizeF PictureSize(qreal ratio) {
  // At a ratio of 1.25 a cell of 3.75 is rounded to 4 device pixels, which is 4 / 1.25 = 3.2
  // window pixels.
  const qreal cell = OverviewDelegate::DeviceCellPixels(ratio) / ratio;
  return {GridColumns * cell, GridRows * cell};
}

}  // namespace

int OverviewDelegate::DeviceCellPixels(qreal devicePixelRatio) {
  // Halves round away from zero: 4.5 at a ratio of 1.5 gives 5. The lower bound keeps a cell from
  // vanishing at a tiny ratio.
  return std::max(1, static_cast<int>(std::lround(CellPixels * devicePixelRatio)));
}

QSize OverviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QSizeF picture = PictureSize(option.widget != nullptr ? option.widget->devicePixelRatioF() : 1.0);
  // Rounded up so that a fractional picture still fits; the third vertical margin separates
  // picture and name.
  return {static_cast<int>(std::ceil(picture.width())) + 2 * Margin,
          static_cast<int>(std::ceil(picture.height())) + option.fontMetrics.height() + 3 * Margin};
}

void OverviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  const QPalette& palette = option.palette;
  const bool current = (option.state & QStyle::State_Selected) != 0;
  if (current) painter->fillRect(option.rect, palette.highlight());

  // The picture at whole device pixels a cell, so that every square is as sharp
  // and as large as the next; its size in the window's pixels may be fractional.
  const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
  const QSizeF size = PictureSize(ratio);
  const QRectF picture(option.rect.left() + (option.rect.width() - size.width()) / 2, option.rect.top() + Margin,
                       size.width(), size.height());
  const QImage cells = index.data(LevelSetModel::CellsRole).value<QImage>();
  if (!cells.isNull()) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(picture, cells);
  } else {
    painter->fillRect(picture, QColor(0xd8, 0xd8, 0xd8));
    if (index.data(LevelSetModel::NotLevelRole).toBool()) {
      painter->setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
      painter->drawLine(picture.topLeft(), picture.bottomRight());
      painter->drawLine(picture.topRight(), picture.bottomLeft());
    }
  }
  const bool edited = index.data(LevelSetModel::EditedRole).toBool();
  if (edited) {
    // A selected item is already filled with the highlight colour, in which a frame of that colour
    // would vanish.
    painter->setPen(QPen(palette.color(current ? QPalette::HighlightedText : QPalette::Highlight), FrameWidth,
                         Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's edge, so growing it by half the pen's width keeps the
    // frame outside the picture, within the margin.
    painter->drawRect(picture.adjusted(-FrameWidth / 2.0, -FrameWidth / 2.0, FrameWidth / 2.0, FrameWidth / 2.0));
  }

  QString name = index.data(Qt::DisplayRole).toString();
  if (index.data(LevelSetModel::UnsavedRole).toBool()) name += u'*';
  QFont font = option.font;
  font.setBold(edited);
  painter->setFont(font);
  painter->setPen(palette.color(current ? QPalette::HighlightedText : QPalette::Text));
  const QRect text(option.rect.left() + Margin, static_cast<int>(picture.bottom()) + Margin,
                   option.rect.width() - 2 * Margin, option.fontMetrics.height());
  // Measured in the font just set, as bold may run wider; eliding the middle keeps the name's end,
  // and with it the star.
  painter->drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                    QFontMetrics(font).elidedText(name, Qt::ElideMiddle, text.width()));
  if ((option.state & QStyle::State_HasFocus) != 0) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.rect = option.rect.adjusted(1, 1, -1, -1);
    focus.backgroundColor = palette.color(current ? QPalette::Highlight : QPalette::Base);
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
  }
  painter->restore();
}

}  // namespace leveleditor
