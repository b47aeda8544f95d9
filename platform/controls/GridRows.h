#pragma once
// The rows a grid reads. A RowSource makes the cells of its items a column at a time;
// sources are read-only once a grid reads them and safe to read from several threads at
// once. GridRows are a grid's rows in order: StoredRows, rows whose cells the grid
// stores (one CellColumn per column and one of row data), or a RowOverlay, a source's
// items with stored rows laid over them (rows added, and items written to, which first
// become stored rows: their overrides). Rows are checked by the caller; not
// thread-safe but for reading.

#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/controls/GridCells.h"

namespace ctl::grid {

struct ColumnInfo;
class RowSourceFast;

class RowSource {
 public:
  virtual ~RowSource() = default;
  // Writes column `col`'s cells of items[0, n) to cells [at, at + n) of `out`, as a
  // grid's stored cells would hold them; `out` belongs to the caller's thread.
  virtual void Fill(int col, const uint32_t* items, size_t n, CellColumn& out, size_t at) const = 0;
  virtual int64_t RowData(uint32_t item) const = 0;
  // Column `col`'s cell of `item`.
  virtual Cell ItemCell(uint32_t item, int col) const;
  // What the source offers to size and sort faster, or nullptr.
  virtual const RowSourceFast* Fast() const { return nullptr; }
};

class RowSourceFast {
 public:
  // Cells standing for a column's cells of every item in sizing: each distinct value
  // they hold or, with `extremes`, of a column holding numbers alone, the smallest and
  // the largest.
  struct WidthCells {
    CellColumn cells;
    bool extremes = false;
  };
  // Nothing when the source has none at hand for column `col`.
  virtual std::optional<WidthCells> Widths(int col) const = 0;
  // For a column whose cells are each one of a few cells (dates, types, names): those
  // cells (as Fill writes them), with the index there of items[i]'s cell in entries[i].
  // nullptr when the column is not of that kind. Sorting uses it.
  virtual const CellColumn* Entries(int col, const uint32_t* items, size_t n, uint32_t* entries) const = 0;
  // For a column whose cells of items[0, n) are each a number or empty: their numbers in
  // values[i], NaN for an empty cell. False when they are not all of that kind. Sorting
  // uses it, making no cells.
  virtual bool Numbers(int col, const uint32_t* items, size_t n, double* values) const {
    (void)col, (void)items, (void)n, (void)values;
    return false;
  }
  // Column `col`'s numbers of every item whose row data is above 0, each rounded half
  // away from zero to `decimals` places, added up in units of 10^-decimals; `text`: a
  // cell holds text instead of a number. Nothing when the source has no such sum at hand.
  struct Total {
    int64_t scaled = 0;
    bool text = false;
  };
  virtual std::optional<Total> Sum(int col, int decimals) const {
    (void)col, (void)decimals;
    return std::nullopt;
  }

 protected:
  ~RowSourceFast() = default;
};

class StoredRows;

// A grid's rows, in order.
class GridRows {
 public:
  static constexpr size_t kNotStored = ~size_t{0};

  virtual ~GridRows() = default;
  virtual size_t Size() const = 0;
  // Rows cut go; rows added or inserted are stored rows, empty (StoredRows::Resize
  // forgets the rows released).
  virtual void Resize(size_t rows) = 0;
  virtual void Insert(size_t at) = 0;
  // Removes the rows `rows` (ascending, distinct).
  virtual void Erase(const std::vector<int>& rows) = 0;
  // Rows first + i take the rows order[i] held.
  virtual void Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) = 0;

  virtual Cell CellAt(size_t row, int col) const = 0;
  // Rows [first, first + n) of column `col` as cells [base, base + n) of the column
  // returned: the stored column itself, or a copy made now (base 0).
  virtual std::shared_ptr<const CellColumn> Cells(int col, size_t first, size_t n, size_t* base) const = 0;
  virtual QVariant Data(size_t row) const = 0;
  // As Data(row).toLongLong(), without a variant for the usual integer.
  virtual int64_t DataInt(size_t row) const = 0;

  // The stored rows, and the one of them holding row `row` (kNotStored for an item's).
  StoredRows& Stored() { return *stored_; }
  const StoredRows& Stored() const { return *stored_; }
  virtual size_t StoredOf(size_t row) const = 0;
  // The same, making an item's row a stored row first.
  virtual size_t Store(size_t row) = 0;

  // The source beneath, if any; whether the rows are its items, each once, none written.
  virtual std::shared_ptr<const RowSource> Source() const { return nullptr; }
  virtual bool WholeSource() const { return false; }
  // When rows [first, first + n) are all items of a source offering entries for column
  // `col`: RowSourceFast::Entries of their items; else nullptr.
  virtual const CellColumn* Entries(int col, size_t first, size_t n, uint32_t* entries) const {
    (void)col, (void)first, (void)n, (void)entries;
    return nullptr;
  }
  // The same for RowSourceFast::Numbers; false when a row is not an item.
  virtual bool Numbers(int col, size_t first, size_t n, double* values) const {
    (void)col, (void)first, (void)n, (void)values;
    return false;
  }
  // When rows [first, Size()) are the source's items, each once, none written:
  // RowSourceFast::Sum; else nothing.
  virtual std::optional<RowSourceFast::Total> Sum(int col, size_t first, int decimals) const {
    (void)col, (void)first, (void)decimals;
    return std::nullopt;
  }
  // Rows standing alone once the source beneath has no row left: the stored rows in
  // order, taken from here. nullptr while the source has rows.
  virtual std::unique_ptr<StoredRows> Unlayered() { return nullptr; }

 protected:
  explicit GridRows(StoredRows* stored) : stored_(stored) {}

 private:
  StoredRows* stored_;
};

// Stored row r is the grid's row r when they are the grid's rows.
class StoredRows final : public RowSource, public GridRows {
 public:
  // Columns take room from `spares`, and list columns (`info`, the grid's column
  // settings) grow as columns of ids; both outlive the rows.
  StoredRows(SpareBlocks* spares, const std::vector<ColumnInfo>* info)
      : GridRows(this), spares_(spares), info_(info) {}

  CellColumn& Column(int col) { return columns_[static_cast<size_t>(col)]; }
  const CellColumn& Column(int col) const { return columns_[static_cast<size_t>(col)]; }
  CellColumn& RowDataCells() { return rowData_; }
  size_t Cols() const { return columns_.size(); }
  // Columns cut give their room to the spares.
  void SetCols(size_t cols);
  // The stored row given back by Release, or a new one, empty.
  size_t Add();
  void Release(size_t row);

  void Fill(int col, const uint32_t* items, size_t n, CellColumn& out, size_t at) const override;
  int64_t RowData(uint32_t item) const override { return DataInt(item); }
  Cell ItemCell(uint32_t item, int col) const override { return Column(col).At(item); }

  size_t Size() const override { return rowData_.Size(); }
  void Resize(size_t rows) override;
  void Insert(size_t at) override;
  void Erase(const std::vector<int>& rows) override;
  void Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) override;
  Cell CellAt(size_t row, int col) const override { return Column(col).At(row); }
  std::shared_ptr<const CellColumn> Cells(int col, size_t first, size_t n, size_t* base) const override;
  QVariant Data(size_t row) const override { return rowData_.At(row).ToVariant(); }
  int64_t DataInt(size_t row) const override {
    return rowData_.Kind(row) == CellKind::Int ? rowData_.IntValue(row) : Data(row).toLongLong();
  }
  size_t StoredOf(size_t row) const override { return row; }
  size_t Store(size_t row) override { return row; }

 private:
  SpareBlocks* spares_;
  const std::vector<ColumnInfo>* info_;
  std::vector<CellColumn> columns_;
  CellColumn rowData_;
  std::vector<uint32_t> free_;  // rows released, for Add
};

class RowOverlay final : public GridRows {
 public:
  // Rows added below the items (a totals row) that the map holds room for.
  static constexpr size_t kRowsAdded = 64;
  // The rows of `stored` (in order), then the items [0, items) of `source`.
  RowOverlay(std::unique_ptr<StoredRows> stored, std::shared_ptr<const RowSource> source, uint32_t items);

  size_t Size() const override { return map_.size(); }
  void Resize(size_t rows) override;
  void Insert(size_t at) override;
  void Erase(const std::vector<int>& rows) override;
  void Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) override;
  Cell CellAt(size_t row, int col) const override;
  std::shared_ptr<const CellColumn> Cells(int col, size_t first, size_t n, size_t* base) const override;
  QVariant Data(size_t row) const override;
  int64_t DataInt(size_t row) const override;
  size_t StoredOf(size_t row) const override {
    const uint32_t m = map_[row];
    return m & kStored ? m & ~kStored : kNotStored;
  }
  size_t Store(size_t row) override;
  std::shared_ptr<const RowSource> Source() const override { return source_; }
  bool WholeSource() const override { return whole_; }
  const CellColumn* Entries(int col, size_t first, size_t n, uint32_t* entries) const override;
  bool Numbers(int col, size_t first, size_t n, double* values) const override;
  std::optional<RowSourceFast::Total> Sum(int col, size_t first, int decimals) const override;
  std::unique_ptr<StoredRows> Unlayered() override;

 private:
  static constexpr uint32_t kStored = 0x8000'0000u;  // set: a stored row, else an item
  // Row mark `m` leaves the map: a stored row goes back to the stored rows; an item
  // leaves the rows short of the whole source.
  void Drop(uint32_t m);
  // The source's speed-ups when rows [first, first + n) are all items, else nullptr.
  const RowSourceFast* FastItems(size_t first, size_t n) const;

  std::unique_ptr<StoredRows> own_;  // Stored()
  std::shared_ptr<const RowSource> source_;
  BigVector<uint32_t> map_;  // per row: its item, or kStored | its stored row
  size_t items_;
  bool whole_ = true;
};

}  // namespace ctl::grid
