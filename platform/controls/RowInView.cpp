/*
 * Scrolls a row into view in a grid or an item view; a row outside the list, or a view without a
 * model, leaves the view as it is.
 */
#include "platform/controls/RowInView.h"

#include <QAbstractItemView>
#include <algorithm>

#include "platform/controls/GridControl.h"

namespace ctl {

void ShowRow(GridControl& grid, int row) {
  if (row < grid.FixedRows() || row >= grid.Rows() || grid.Cols() < 1) return;
  // The grid's current column, clamped into 0..Cols()-1, picks the cell that is scrolled to.
  grid.ShowCell(row, std::clamp(grid.Col(), 0, grid.Cols() - 1));
}

void ShowRow(QAbstractItemView& view, int row) {
  const QAbstractItemModel* model = view.model();
  if (model == nullptr || row < 0 || row >= model->rowCount(view.rootIndex())) return;
  view.scrollTo(model->index(row, 0, view.rootIndex()));
}

}  // namespace ctl
