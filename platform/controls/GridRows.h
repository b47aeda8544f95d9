#pragma once
// The rows a grid reads, each kind through one interface (RowSource): a filler's items
// (its records, whose cells are made when read), StoredRows (cells the grid stores) and
// a RowOverlay (a source's items with stored rows laid over them: rows added, and items
// written to, which first become stored rows). The last two are GridRows, the rows a
// grid holds and edits. A source is read-only once a grid reads it and safe to read from
// several threads at once; GridRows are not thread-safe but for reading. Rows are
// checked by the caller.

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
  // Writes column `col`'s cells of rows[0, n) to cells [at, at + n) of `out`, as a
  // grid's stored cells would hold them; `out` belongs to the caller's thread.
  virtual void Fill(int col, const uint32_t* rows, size_t n, CellColumn& out, size_t at) const = 0;
  // The row's data as an integer (as Data(row).toLongLong()).
  virtual int64_t RowData(uint32_t row) const = 0;
  virtual QVariant Data(uint32_t row) const { return QVariant::fromValue<qlonglong>(RowData(row)); }
  virtual Cell CellAt(uint32_t row, int col) const;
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
  // A column's cells of some items, each one of a few cells: those cells (as Fill writes
  // them), and the index there of each item's cell.
  struct EntryIndex {
    const CellColumn* cells = nullptr;  // nullptr: the column is not of that kind
    std::vector<uint32_t> of;
  };
  // Nothing when the source has none at hand for column `col`.
  virtual std::optional<WidthCells> Widths(int col) const = 0;
  // For a column whose cells are each one of a few cells (dates, types, names): the
  // index of items[0, n)'s cells. Sorting uses it.
  virtual EntryIndex Entries(int col, const uint32_t* items, size_t n) const = 0;
  // For a column whose cells of items[0, n) are each a number or empty: their numbers,
  // NaN for an empty cell; nothing when they are not all of that kind. Sorting uses it,
  // making no cells.
  virtual std::optional<std::vector<double>> Numbers(int col, const uint32_t* items, size_t n) const {
    (void)col, (void)items, (void)n;
    return std::nullopt;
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

// A grid's rows, rows [0, Size()) of the source they are.
class GridRows : public RowSource {
 public:
  virtual size_t Size() const = 0;
  // Rows cut go; rows added or inserted are stored rows, empty.
  virtual void Resize(size_t rows) = 0;
  virtual void Insert(size_t at) = 0;
  // Removes the rows `rows` (ascending, distinct).
  virtual void Erase(const std::vector<int>& rows) = 0;
  // Rows first + i take the rows order[i] held.
  virtual void Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) = 0;

  // The stored rows, and the one of them holding row `row` (none for an item's).
  StoredRows& Stored() { return *stored_; }
  const StoredRows& Stored() const { return *stored_; }
  virtual std::optional<size_t> StoredOf(size_t row) const = 0;
  // The same, making an item's row a stored row first.
  virtual size_t Store(size_t row) = 0;
  // Rows [first, first + n) of column `col` as cells [base, base + n) of the column
  // returned: the rows' own column, or a copy made now (base 0).
  virtual std::shared_ptr<const CellColumn> Cells(int col, size_t first, size_t n, size_t* base) const = 0;
  // Column `col`'s cells indexed by row, when the rows hold them so; else nullptr
  // (Cells makes them).
  virtual const CellColumn* RowCells(int col) const = 0;

  // When the rows are the items of a source, each once, none written:
  // RowSourceFast::Widths of column `col`; else nothing.
  virtual std::optional<RowSourceFast::WidthCells> Widths(int col) const = 0;
  // When rows [first, first + n) are all items of a source offering them:
  // RowSourceFast::Entries and Numbers of their items; else none.
  virtual RowSourceFast::EntryIndex Entries(int col, size_t first, size_t n) const = 0;
  virtual std::optional<std::vector<double>> Numbers(int col, size_t first, size_t n) const = 0;

  // These rows, then the items [0, items) of `source`, taking these rows' cells;
  // std::logic_error when the rows have a source already.
  virtual std::unique_ptr<GridRows> Attach(std::shared_ptr<const RowSource> source, uint32_t items) = 0;
  // The stored rows alone, in order, once no row is an item (taken from here); else
  // nullptr.
  virtual std::unique_ptr<GridRows> Unlayered() { return nullptr; }
  // When rows [first, Size()) are the source's items, each once, none written:
  // RowSourceFast::Sum; else nothing.
  virtual std::optional<RowSourceFast::Total> Sum(int col, size_t first, int decimals) const {
    (void)col, (void)first, (void)decimals;
    return std::nullopt;
  }

 protected:
  explicit GridRows(StoredRows* stored) : stored_(stored) {}

 private:
  StoredRows* stored_;
};

// Stored row r is row r.
class StoredRows final : public GridRows {
 public:
  // Columns take room from `spares`, and list columns (`info`, the grid's column
  // settings) grow as columns of ids; both outlive the rows.
  StoredRows(SpareBlocks* spares, const std::vector<ColumnInfo>* info) : GridRows(this), spares_(spares), info_(info) {}
  StoredRows(const StoredRows&) = delete;
  StoredRows& operator=(const StoredRows&) = delete;

  CellColumn& Column(int col) { return columns_[static_cast<size_t>(col)]; }
  const CellColumn& Column(int col) const { return columns_[static_cast<size_t>(col)]; }
  CellColumn& RowDataCells() { return rowData_; }
  size_t Cols() const { return columns_.size(); }
  // Columns cut give their room to the spares.
  void SetCols(size_t cols);
  // The stored row given back by Release, or a new one, empty.
  size_t Add();
  void Release(size_t row);

  void Fill(int col, const uint32_t* rows, size_t n, CellColumn& out, size_t at) const override;
  int64_t RowData(uint32_t row) const override {
    return rowData_.Kind(row) == CellKind::Int ? rowData_.IntValue(row) : Data(row).toLongLong();
  }
  QVariant Data(uint32_t row) const override { return rowData_.At(row).ToVariant(); }
  Cell CellAt(uint32_t row, int col) const override { return Column(col).At(row); }
  std::shared_ptr<const CellColumn> Cells(int col, size_t first, size_t n, size_t* base) const override;

  size_t Size() const override { return rowData_.Size(); }
  void Resize(size_t rows) override;
  void Insert(size_t at) override;
  void Erase(const std::vector<int>& rows) override;
  void Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) override;
  std::optional<size_t> StoredOf(size_t row) const override { return row; }
  size_t Store(size_t row) override { return row; }
  const CellColumn* RowCells(int col) const override { return &Column(col); }
  std::optional<RowSourceFast::WidthCells> Widths(int) const override { return std::nullopt; }
  RowSourceFast::EntryIndex Entries(int, size_t, size_t) const override { return {}; }
  std::optional<std::vector<double>> Numbers(int, size_t, size_t) const override { return std::nullopt; }
  std::unique_ptr<GridRows> Attach(std::shared_ptr<const RowSource> source, uint32_t items) override;

 private:
  SpareBlocks* spares_;
  const std::vector<ColumnInfo>* info_;
  std::vector<CellColumn> columns_;
  CellColumn rowData_;
  std::vector<uint32_t> free_;  // rows released, for Add
};

class RowOverlay final : public GridRows {
 public:
  // Rows added below the items (a totals row) that the row arrays hold room for.
  static constexpr size_t kRowsAdded = 64;
  // The rows of `stored` (in order), then the items [0, items) of `source`.
  RowOverlay(std::unique_ptr<StoredRows> stored, std::shared_ptr<const RowSource> source, uint32_t items);

  void Fill(int col, const uint32_t* rows, size_t n, CellColumn& out, size_t at) const override;
  int64_t RowData(uint32_t row) const override { return Under(row).RowData(index_[row]); }
  QVariant Data(uint32_t row) const override { return Under(row).Data(index_[row]); }
  Cell CellAt(uint32_t row, int col) const override { return Under(row).CellAt(index_[row], col); }
  std::shared_ptr<const CellColumn> Cells(int col, size_t first, size_t n, size_t* base) const override;

  size_t Size() const override { return index_.size(); }
  void Resize(size_t rows) override;
  void Insert(size_t at) override;
  void Erase(const std::vector<int>& rows) override;
  void Permute(size_t first, const BigVector<uint32_t>& order, PermuteRoom& room) override;
  std::optional<size_t> StoredOf(size_t row) const override {
    return item_[row] ? std::nullopt : std::optional<size_t>(index_[row]);
  }
  size_t Store(size_t row) override;
  const CellColumn* RowCells(int) const override { return nullptr; }
  std::optional<RowSourceFast::WidthCells> Widths(int col) const override;
  RowSourceFast::EntryIndex Entries(int col, size_t first, size_t n) const override;
  std::optional<std::vector<double>> Numbers(int col, size_t first, size_t n) const override;
  std::optional<RowSourceFast::Total> Sum(int col, size_t first, int decimals) const override;
  std::unique_ptr<GridRows> Attach(std::shared_ptr<const RowSource> source, uint32_t items) override;
  std::unique_ptr<GridRows> Unlayered() override;

 private:
  // The rows row `row` is one of: the source's or the stored rows.
  const RowSource& Under(size_t row) const {
    if (item_[row]) return *source_;
    return *own_;
  }
  // Row `row` leaves: a stored row goes back to the stored rows; an item leaves the
  // rows short of the whole source.
  void Drop(size_t row);
  // The source's speed-ups when rows [first, first + n) are all items, else nullptr.
  const RowSourceFast* FastItems(size_t first, size_t n) const;

  std::unique_ptr<StoredRows> own_;
  std::shared_ptr<const RowSource> source_;
  BigVector<uint32_t> index_;  // per row: its item, or its stored row
  BigVector<uint8_t> item_;    // per row: 1 when it is an item
  size_t items_;  // the items the rows began with
  bool whole_ = true;
};

}  // namespace ctl::grid
