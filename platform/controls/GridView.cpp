#include "platform/controls/GridView.h"

#include <QHeaderView>
#include <QInputEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

#include "platform/controls/GridControl.h"

namespace ctl::grid {

GridView::GridView(GridControl& grid, QWidget* parent) : QTableView(parent), grid_(grid) {
  QHeaderView* rows = verticalHeader();
  disconnect(rows, SIGNAL(sectionCountChanged(int,int)), this, SLOT(rowCountChanged(int,int)));
  connect(rows, &QHeaderView::sectionCountChanged, this, &GridView::OnRowCountChanged);
}

void GridView::OnRowCountChanged(int oldCount, int newCount) {
  if (newCount > oldCount && oldCount > 0 && isVisible() &&
      rowViewportPosition(oldCount) >= viewport()->height()) {
    updateGeometries();
    return;
  }
  rowCountChanged(oldCount, newCount);
}

int GridView::FrozenWidth() const {
  if (!frozen_ || frozen_->isHidden()) return 0;
  int width = 0;
  const int count = std::min(grid_.fixedCols_ + grid_.frozenCols_, grid_.Cols());
  for (int c = 0; c < count; ++c)
    if (!isColumnHidden(c)) width += columnWidth(c);
  return width;
}

int GridView::FrozenCount() const {
  return frozen_ ? std::min(grid_.fixedCols_ + grid_.frozenCols_, grid_.Cols()) : 0;
}

int GridView::SnapAcross(int value, int direction) const {
  // The stops: the values at which a scrollable column starts at the frozen edge.
  const QHeaderView* header = horizontalHeader();
  const int edge = header->sectionPosition(FrozenCount());
  int below = 0;
  int above = -1;
  for (int c = FrozenCount(); c < grid_.Cols(); ++c) {
    if (isColumnHidden(c)) continue;
    const int stop = header->sectionPosition(c) - edge;
    if (stop <= value) below = stop;
    if (stop >= value) {
      above = stop;
      break;
    }
  }
  if (above < 0) return below;
  if (direction > 0) return above;
  if (direction < 0) return below;
  return value - below <= above - value ? below : above;
}

void GridView::UpdateFrozenGeometry() {
  const int count = FrozenCount();
  if (!frozen_) return;
  frozen_->setVisible(count > 0);
  if (count == 0) return;
  frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
  frozen_->setGeometry(verticalHeader()->isVisible() ? verticalHeader()->width() + frameWidth() : frameWidth(),
                       frameWidth(), FrozenWidth(), viewport()->height() + horizontalHeader()->height());
}

void GridView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (!grid_.view()->hasFocus()) return;
  // The main view and the frozen columns' overlay each draw their part of one frame.
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(viewport()->rect().adjusted(1, 1, this == grid_.view() ? -1 : 2, -1));
}

void GridView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  UpdateFocusFrame();
}

void GridView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  UpdateFocusFrame();
}

void GridView::UpdateFocusFrame() {
  viewport()->update();
  if (frozen_ != nullptr) frozen_->viewport()->update();
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (state() != EditingState && index.isValid() && (model()->flags(index) & Qt::ItemIsEditable) &&
      (trigger & editTriggers()) && !grid_.AllowEdit(index))
    return false;
  return QTableView::edit(index, trigger, event);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  if (!next && hint != QAbstractItemDelegate::EditPreviousItem) {
    QTableView::closeEditor(editor, hint);
    return;
  }
  // Tab in an edit: the text is committed already; the keyboard leaves the grid.
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  focusNextPrevChild(next);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (action == MoveHome) horizontalScrollBar()->setValue(0);
  // From a cell of a hidden column the keys would go nowhere: they go from the row's
  // first column shown.
  const QModelIndex current = currentIndex();
  if (current.isValid() && isColumnHidden(current.column())) {
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
      const int col = horizontalHeader()->logicalIndex(visual);
      if (isColumnHidden(col)) continue;
      selectionModel()->setCurrentIndex(model()->index(current.row(), col), QItemSelectionModel::NoUpdate);
      break;
    }
  }
  return QTableView::moveCursor(action, modifiers);
}

void GridView::keyboardSearch(const QString& search) {
  if (grid_.Editable() == flexEDNone) QTableView::keyboardSearch(search);
}

QItemSelectionModel::SelectionFlags GridView::selectionCommand(const QModelIndex& index,
                                                                const QEvent* event) const {
  const bool input = event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress);
  grid_.SetExtending(input && (static_cast<const QInputEvent*>(event)->modifiers() & Qt::ShiftModifier));
  return QTableView::selectionCommand(index, event);
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const int count = FrozenCount();
  // A hidden column's row is brought into sight through the first column shown.
  int col = index.column();
  if (index.isValid() && isColumnHidden(col)) {
    col = 0;
    while (col < model()->columnCount() && isColumnHidden(col)) ++col;
  }
  if (col < count || col != index.column()) {
    // A frozen cell is always in sight sideways, a hidden one never: scroll up or down only.
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index.siblingAtColumn(col), hint);
    horizontalScrollBar()->setValue(across);
    return;
  }
  QTableView::scrollTo(index, hint);
  const int hiddenBy = FrozenWidth() - visualRect(index).left();
  if (count > 0 && hiddenBy > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hiddenBy);
}

void GridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  UpdateFrozenGeometry();
}

void GridView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (grid_.view()->hasFocus()) viewport()->update();  // the focus frame stays at the edges, not scrolled along
  if (dx == 0 || FrozenCount() == 0 || layingOut_) return;
  // Beside frozen columns the view moves a whole column at a time: on the way it went, or
  // to the nearest column while the slider is dragged.
  QScrollBar* across = horizontalScrollBar();
  across->setValue(SnapAcross(across->value(), across->isSliderDown() ? 0 : (dx < 0 ? 1 : -1)));
}

void GridView::updateGeometries() {
  QScrollBar* across = horizontalScrollBar();
  const int before = across->value();
  {
    const QScopedValueRollback layingOut(layingOut_, true);
    QTableView::updateGeometries();
    if (FrozenCount() > 0) {
      // The range ends at the stop that shows the last column whole.
      across->setMaximum(SnapAcross(across->maximum(), 1));
      across->setValue(std::min(SnapAcross(before, -1), across->maximum()));
    }
  }
  UpdateFrozenGeometry();
}

}  // namespace ctl::grid
