/*
 * Keeps a grid's rows either as stored cells (StoredRows) or as a source's items with stored rows
 * laid over them (RowOverlay). StoredRows holds one cell column per grid column plus a row-data
 * column, all the same length, and reuses released rows through a free list. Attach moves those
 * columns into a fresh StoredRows that a RowOverlay then owns. The overlay maps each grid row
 * through index_ and item_ to either an item or a stored row, and Store turns an item into a
 * stored row before it is written. Unlayered reverses Attach once no row is an item.
 */
#include "platform/controls/GridRows.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "platform/controls/GridData.h"

namespace ctl::grid {

// Default for sources that implement only Fill: reads one cell through a one-row scratch column.
Cell RowSource::CellAt(uint32_t row, int col) const {
  CellColumn one;
  one.Resize(1);
  Fill(col, &row, 1, one, 0);
  return one.At(0);
}

// ---- StoredRows ---------------------------------------------------------------------

void StoredRows::SetCols(size_t cols) {
  // Columns being cut hand their blocks to the spares before resize destroys them; the remaining
  // columns are then sized to Size(), with list columns taking their maps from the column
  // settings.
  for (size_t c = cols; c < columns_.size(); ++c) columns_[c].GiveRoom(*spares_);
  columns_.resize(cols);
  for (size_t c = 0; c < cols; ++c) columns_[c].Resize(Size(), spares_, (*info_)[c].combo.Maps());
}

void StoredRows::Resize(size_t rows) {
  for (size_t c = 0; c < columns_.size(); ++c) columns_[c].Resize(rows, spares_, (*info_)[c].combo.Maps());
  rowData_.Resize(rows, spares_, true);
  // Released rows may lie past the new size, so the list is cleared; released rows still inside
  // stay empty but are no longer reused.
  free_ = {};
}

// Reuses the most recently released row first, otherwise grows by one; e.g. size 5 with row 2
// released returns 2, then 5, leaving size 6.
size_t StoredRows::Add() {
  if (!free_.empty()) {
    const size_t row = free_.back();
    free_.pop_back();
    return row;
  }
  const size_t row = Size();
  Resize(row + 1);
  return row;
}

// The row keeps its place in Size(); only its cells are emptied for reuse.
void StoredRows::Release(size_t row) {
  for (CellColumn& c : columns_) c.SetEmpty(row);
  rowData_.SetEmpty(row);
  free_.push_back(static_cast<uint32_t>(row));
}

void StoredRows::Insert(size_t at) {
  for (CellColumn& c : columns_) c.Insert(at);
  rowData_.Insert(at);
}

void StoredRows::Erase(const std::vector<int>& rows) {
  for (CellColumn& c : columns_) c.EraseRows(rows);
  rowData_.EraseRows(rows);
}

void StoredRows::Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) {
  for (CellColumn& c : columns_) c.Permute(first, order, room);
  rowData_.Permute(first, order, room);
}

void StoredRows::Fill(int col, const uint32_t* rows, size_t n, CellColumn& out, size_t at) const {
  for (size_t i = 0; i < n; ++i) CopyCell(Column(col), rows[i], out, at + i);
}

std::shared_ptr<const CellColumn> StoredRows::Cells(int col, size_t first, size_t, size_t* base) const {
  *base = first;
  // Aliasing pointer with no owner: it points at the stored column itself and is valid only while
  // that column exists.
  return std::shared_ptr<const CellColumn>(std::shared_ptr<const CellColumn>(), &Column(col));
}

// The cells move into a new StoredRows sharing the same spares and settings, leaving this object
// with no columns or rows.
std::unique_ptr<GridRows> StoredRows::Attach(std::shared_ptr<const RowSource> source, uint32_t items) {
  auto taken = std::make_unique<StoredRows>(spares_, info_);
  taken->columns_.swap(columns_);
  std::swap(taken->rowData_, rowData_);
  taken->free_.swap(free_);
  return std::make_unique<RowOverlay>(std::move(taken), std::move(source), items);
}

// ---- RowOverlay ---------------------------------------------------------------------

RowOverlay::RowOverlay(std::unique_ptr<StoredRows> stored, std::shared_ptr<const RowSource> source, uint32_t items)
    : GridRows(stored.get()), own_(std::move(stored)), source_(std::move(source)), items_(items) {
  // Stored rows come first, then the items; e.g. 2 stored rows and 3 items give index_ {0,1,0,1,2}
  // and item_ {0,0,1,1,1}.
  const size_t before = own_->Size();
  index_.reserve(before + items + kRowsAdded);
  item_.reserve(before + items + kRowsAdded);
  index_.resize(before + items);
  item_.resize(before + items, 1);
  std::iota(index_.begin(), index_.begin() + static_cast<ptrdiff_t>(before), 0u);
  std::iota(index_.begin() + static_cast<ptrdiff_t>(before), index_.end(), 0u);
  std::fill(item_.begin(), item_.begin() + static_cast<ptrdiff_t>(before), uint8_t{0});
}

// whole_ going false stops Widths and Sum from answering for the whole source.
void RowOverlay::Drop(size_t row) {
  if (item_[row])
    whole_ = false;
  else
    own_->Release(index_[row]);
}

void RowOverlay::Resize(size_t rows) {
  const size_t before = index_.size();
  if (rows < before) {
    // Drop reads index_ and item_, so cut rows are dropped before the arrays shrink; rows added
    // are new stored rows.
    for (size_t r = rows; r < before; ++r) Drop(r);
    ResizeReleasing(index_, rows, uint32_t{0});
    ResizeReleasing(item_, rows, uint8_t{0});
  }
  for (size_t r = before; r < rows; ++r) {
    index_.push_back(static_cast<uint32_t>(own_->Add()));
    item_.push_back(0);
  }
}

void RowOverlay::Insert(size_t at) {
  index_.insert(index_.begin() + static_cast<ptrdiff_t>(at), static_cast<uint32_t>(own_->Add()));
  item_.insert(item_.begin() + static_cast<ptrdiff_t>(at), 0);
}

void RowOverlay::Erase(const std::vector<int>& rows) {
  // As in Resize, each row is dropped while its entries still exist.
  for (int r : rows) Drop(static_cast<size_t>(r));
  EraseAt(index_, rows);
  EraseAt(item_, rows);
}

void RowOverlay::Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) {
  // Only the mapping moves: index_ and item_ take the same order, and no stored cells are touched.
  PermuteInto(index_, first, order, room.narrow);
  BigVector<uint8_t> old;
  PermuteInto(item_, first, order, old);
}

// Copies every column's cell and the item's row data into a new stored row, then repoints the row;
// an already stored row returns as it is.
size_t RowOverlay::Store(size_t row) {
  if (!item_[row]) return index_[row];
  const uint32_t item = index_[row];
  const size_t own = own_->Add();
  for (int c = 0; c < static_cast<int>(own_->Cols()); ++c) source_->Fill(c, &item, 1, own_->Column(c), own);
  own_->RowDataCells().SetInt(own, source_->RowData(item));
  index_[row] = static_cast<uint32_t>(own);
  item_[row] = 0;
  whole_ = false;
  return own;
}

void RowOverlay::Fill(int col, const uint32_t* rows, size_t n, CellColumn& out, size_t at) const {
  for (size_t i = 0; i < n; ++i) out.Set(at + i, CellAt(rows[i], col));
}

std::shared_ptr<const CellColumn> RowOverlay::Cells(int col, size_t first, size_t n, size_t* base) const {
  auto cells = std::make_shared<CellColumn>();
  cells->Resize(n);
  // Runs of items, and of stored rows, each read from where they are.
  for (size_t i = 0; i < n;) {
    const size_t start = i;
    // Extends i over a run of rows of one kind; kinds {0,0,1,1,1} give two Fill calls, [0,2) from
    // stored rows and [2,5) from the source, each with its slice of index_.
    while (++i < n && item_[first + i] == item_[first + start]) {
    }
    Under(first + start).Fill(col, index_.data() + first + start, i - start, *cells, start);
  }
  *base = 0;
  return cells;
}

const RowSourceFast* RowOverlay::FastItems(size_t first, size_t n) const {
  const RowSourceFast* fast = source_->Fast();
  const uint8_t* item = item_.data() + first;
  // Any stored row in the range rules the speed-ups out; an empty range returns the source's.
  if (fast == nullptr || std::find(item, item + n, uint8_t{0}) != item + n) return nullptr;
  return fast;
}

std::optional<RowSourceFast::WidthCells> RowOverlay::Widths(int col) const {
  const RowSourceFast* fast = whole_ ? source_->Fast() : nullptr;
  return fast ? fast->Widths(col) : std::nullopt;
}

RowSourceFast::EntryIndex RowOverlay::Entries(int col, size_t first, size_t n) const {
  const RowSourceFast* fast = FastItems(first, n);
  return fast ? fast->Entries(col, index_.data() + first, n) : RowSourceFast::EntryIndex{};
}

std::optional<std::vector<double>> RowOverlay::Numbers(int col, size_t first, size_t n) const {
  const RowSourceFast* fast = FastItems(first, n);
  return fast ? fast->Numbers(col, index_.data() + first, n) : std::nullopt;
}

std::optional<RowSourceFast::Total> RowOverlay::Sum(int col, size_t first, int decimals) const {
  // Rows from first on must be exactly the starting items; e.g. 2 stored rows then 3 items allow
  // first 2, as 5 - 2 = 3. The first > size test keeps the subtraction from wrapping.
  if (!whole_ || first > index_.size() || index_.size() - first != items_) return std::nullopt;
  const RowSourceFast* fast = FastItems(first, items_);
  return fast ? fast->Sum(col, decimals) : std::nullopt;
}

std::unique_ptr<GridRows> RowOverlay::Attach(std::shared_ptr<const RowSource>, uint32_t) {
  // An overlay already has a source, so this always throws.
  throw std::logic_error("GridData::AttachSource: the grid has a source");
}

std::unique_ptr<GridRows> RowOverlay::Unlayered() {
  if (std::find(item_.begin(), item_.end(), uint8_t{1}) != item_.end()) return nullptr;
  // The stored rows in the grid's order, those released after them.
  BigVector<uint32_t> order(own_->Size());
  std::vector<bool> placed(order.size());
  // order's first Size() entries are the stored rows in grid order, then released ones; e.g.
  // index_ {3,0} over 4 stored rows gives order {3,0,1,2}, and Resize(2) cuts the released tail.
  for (size_t r = 0; r < index_.size(); ++r) placed[order[r] = index_[r]] = true;
  for (size_t s = 0, at = index_.size(); s < placed.size(); ++s)
    if (!placed[s]) order[at++] = static_cast<uint32_t>(s);
  PermuteRoom room;
  own_->Permute(0, order, room);
  own_->Resize(index_.size());
  return std::move(own_);
}

}  // namespace ctl::grid
