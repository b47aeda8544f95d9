#include "platform/controls/GridRows.h"

#include <algorithm>
#include <numeric>

#include "platform/controls/GridData.h"

namespace ctl::grid {

Cell RowSource::ItemCell(uint32_t item, int col) const {
  CellColumn one;
  one.Resize(1);
  Fill(col, &item, 1, one, 0);
  return one.At(0);
}

// ---- StoredRows ---------------------------------------------------------------------

void StoredRows::SetCols(size_t cols) {
  for (size_t c = cols; c < columns_.size(); ++c) columns_[c].GiveRoom(*spares_);
  columns_.resize(cols);
  for (size_t c = 0; c < cols; ++c) columns_[c].Resize(Size(), spares_, (*info_)[c].combo.Maps());
}

void StoredRows::Resize(size_t rows) {
  for (size_t c = 0; c < columns_.size(); ++c) columns_[c].Resize(rows, spares_, (*info_)[c].combo.Maps());
  rowData_.Resize(rows, spares_, true);
  free_ = {};
}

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

void StoredRows::Fill(int col, const uint32_t* items, size_t n, CellColumn& out, size_t at) const {
  for (size_t i = 0; i < n; ++i) CopyCell(Column(col), items[i], out, at + i);
}

std::shared_ptr<const CellColumn> StoredRows::Cells(int col, size_t first, size_t, size_t* base) const {
  *base = first;
  return std::shared_ptr<const CellColumn>(std::shared_ptr<const CellColumn>(), &Column(col));
}

// ---- RowOverlay ---------------------------------------------------------------------

RowOverlay::RowOverlay(std::unique_ptr<StoredRows> stored, std::shared_ptr<const RowSource> source, uint32_t items)
    : GridRows(stored.get()), own_(std::move(stored)), source_(std::move(source)), items_(items) {
  const size_t before = Stored().Size();
  map_.reserve(before + items + kRowsAdded);
  map_.resize(before + items);
  for (size_t r = 0; r < before; ++r) map_[r] = kStored | static_cast<uint32_t>(r);
  std::iota(map_.begin() + static_cast<ptrdiff_t>(before), map_.end(), 0u);
}

void RowOverlay::Drop(uint32_t m) {
  if (m & kStored)
    Stored().Release(m & ~kStored);
  else
    whole_ = false;
}

void RowOverlay::Resize(size_t rows) {
  const size_t before = map_.size();
  if (rows < before) {
    for (size_t r = rows; r < before; ++r) Drop(map_[r]);
    ResizeReleasing(map_, rows, uint32_t{0});
  }
  for (size_t r = before; r < rows; ++r) map_.push_back(kStored | static_cast<uint32_t>(Stored().Add()));
}

void RowOverlay::Insert(size_t at) {
  const uint32_t m = kStored | static_cast<uint32_t>(Stored().Add());
  map_.insert(map_.begin() + static_cast<ptrdiff_t>(at), m);
}

void RowOverlay::Erase(const std::vector<int>& rows) {
  for (int r : rows) Drop(map_[static_cast<size_t>(r)]);
  EraseAt(map_, rows);
}

void RowOverlay::Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) {
  PermuteInto(map_, first, order, room.narrow);
}

size_t RowOverlay::Store(size_t row) {
  uint32_t& m = map_[row];
  if (m & kStored) return m & ~kStored;
  const uint32_t item = m;
  const size_t own = Stored().Add();
  for (int c = 0; c < static_cast<int>(Stored().Cols()); ++c) source_->Fill(c, &item, 1, Stored().Column(c), own);
  Stored().RowDataCells().SetInt(own, source_->RowData(item));
  m = kStored | static_cast<uint32_t>(own);
  whole_ = false;
  return own;
}

Cell RowOverlay::CellAt(size_t row, int col) const {
  const uint32_t m = map_[row];
  return m & kStored ? Stored().CellAt(m & ~kStored, col) : source_->ItemCell(m, col);
}

std::shared_ptr<const CellColumn> RowOverlay::Cells(int col, size_t first, size_t n, size_t* base) const {
  auto cells = std::make_shared<CellColumn>();
  cells->Resize(n);
  // Runs of items, and of stored rows, each read from where they are.
  const uint32_t* map = map_.data() + first;
  std::vector<uint32_t> run;
  for (size_t i = 0; i < n;) {
    const uint32_t kind = map[i] & kStored;
    size_t end = i + 1;
    while (end < n && (map[end] & kStored) == kind) ++end;
    if (kind == 0) {
      source_->Fill(col, map + i, end - i, *cells, i);
    } else {
      run.assign(map + i, map + end);
      for (uint32_t& r : run) r &= ~kStored;
      Stored().Fill(col, run.data(), run.size(), *cells, i);
    }
    i = end;
  }
  *base = 0;
  return cells;
}

QVariant RowOverlay::Data(size_t row) const {
  const uint32_t m = map_[row];
  return m & kStored ? Stored().Data(m & ~kStored) : QVariant::fromValue<qlonglong>(source_->RowData(m));
}

int64_t RowOverlay::DataInt(size_t row) const {
  const uint32_t m = map_[row];
  return m & kStored ? Stored().DataInt(m & ~kStored) : source_->RowData(m);
}

const RowSourceFast* RowOverlay::FastItems(size_t first, size_t n) const {
  const RowSourceFast* fast = source_->Fast();
  const uint32_t* map = map_.data() + first;
  if (fast == nullptr || std::any_of(map, map + n, [](uint32_t m) { return (m & kStored) != 0; })) return nullptr;
  return fast;
}

const CellColumn* RowOverlay::Entries(int col, size_t first, size_t n, uint32_t* entries) const {
  const RowSourceFast* fast = FastItems(first, n);
  return fast ? fast->Entries(col, map_.data() + first, n, entries) : nullptr;
}

bool RowOverlay::Numbers(int col, size_t first, size_t n, double* values) const {
  const RowSourceFast* fast = FastItems(first, n);
  return fast && fast->Numbers(col, map_.data() + first, n, values);
}

std::optional<RowSourceFast::Total> RowOverlay::Sum(int col, size_t first, int decimals) const {
  if (!whole_ || first > map_.size() || map_.size() - first != items_) return std::nullopt;
  const RowSourceFast* fast = FastItems(first, items_);
  return fast ? fast->Sum(col, decimals) : std::nullopt;
}

std::unique_ptr<StoredRows> RowOverlay::Unlayered() {
  for (size_t r = 0; r < map_.size(); ++r)
    if (map_[r] != (kStored | r)) return nullptr;
  Stored().Resize(map_.size());
  return std::move(own_);
}

}  // namespace ctl::grid
