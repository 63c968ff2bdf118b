#pragma once
// Draws one level of the overview: its picture, crisp at whole device pixels a
// cell, with its name under it; a plain grey square while it is unread, a crossed
// one for a file that is no level; the level being edited framed, and its name
// starred while it is unsaved.

#include <QStyledItemDelegate>

namespace leveleditor {

class OverviewDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The picture's cells are this many pixels wide at a scale of 1: 204 x 120, so
  // that five fit across a 1280-pixel screen.
  static constexpr int CellPixels = 3;
  // The device pixels of a cell's side on a screen of this ratio: a whole number.
  static int DeviceCellPixels(qreal devicePixelRatio);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace leveleditor
