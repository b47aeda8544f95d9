#pragma once
// The row a button is about to act on is scrolled into view first, so the box or the
// change that follows names a row the user sees. Every window with a list or grid calls
// ShowRow before acting on its selected row; rows outside the list are left alone.

class QAbstractItemView;

namespace ctl {

class GridControl;

// Grid row `row` (below the fixed rows), at the current column.
void ShowRow(GridControl& grid, int row);
// Row `row` of a list or table view, counted from 0.
void ShowRow(QAbstractItemView& view, int row);

}  // namespace ctl
