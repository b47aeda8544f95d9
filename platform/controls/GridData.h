#pragma once
// GridData: everything a grid holds, without any widget: its rows (GridRows: the cells
// and row data it stores, or a source's items with stored rows over them), hidden flags
// (a byte a row) and heights, the sparse cell styles and the column settings. Columns
// with an id-to-text list and the row data grow as columns of ids (CellColumn::Resize).
// Row and column indexes are checked by the caller (GridControl). Sorting reorders rows
// through one permutation applied to every per-row store. Not thread-safe.

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/controls/GridCells.h"
#include "platform/controls/GridRows.h"
#include "platform/controls/GridStyles.h"

namespace ctl::grid {

// A column's drop-down list: "#id;text|#id;text" maps stored ids to shown texts;
// "a|b|c" lists plain choices and maps nothing.
class ComboList {
 public:
  void Parse(const QString& source);
  // Maps the ids to the texts as given (texts may hold '|', ';' or '#'); no source.
  void Assign(const std::vector<std::pair<int64_t, QString>>& entries);
  const QString& Source() const { return source_; }
  bool Maps() const { return !byNumber_.empty() || !byText_.isEmpty(); }
  // The text shown for `cell`, or nullptr when the list has none.
  const QString* Lookup(const Cell& cell) const;

 private:
  QString source_;
  std::unordered_map<int64_t, QString> byNumber_;
  QHash<QString, QString> byText_;
};

struct ColumnInfo {
  int widthTwips = -1;  // -1: the default width
  bool hidden = false;
  int alignment = -1;  // -1: general (numbers right, text left)
  int dataType = 0;    // 0 generic; flexDTDate sorts as dates
  QString format;
  ComboList combo;
  QVariant data;
};

class GridData {
 public:
  static constexpr int kDateType = 7;

  GridData() = default;
  GridData(const GridData&) = delete;  // the columns take room from this grid's spares
  GridData& operator=(const GridData&) = delete;

  int Rows() const { return static_cast<int>(rowHidden_.size()); }
  int Cols() const { return static_cast<int>(info_.size()); }
  // Room let go of by cutting rows or columns is kept for the columns' next growth
  // until ReleaseSpareRoom, so that a grid emptied and reloaded reuses its pages.
  void SetRows(int rows);
  void SetCols(int cols);
  void ReleaseSpareRoom() { spares_.Release(); }
  void InsertRow(int at);
  void RemoveRow(int row) { RemoveRows({row}); }
  // Removes the rows `rows` (ascending, distinct) in one pass over each store.
  void RemoveRows(const std::vector<int>& rows);

  // Appends the items [0, items) of `source` as rows, in that order: the rows become a
  // RowOverlay, until no row names an item. std::logic_error when the grid has a
  // source's items already.
  void AttachSource(std::shared_ptr<const RowSource> source, uint32_t items);
  const GridRows& AllRows() const { return *rows_; }

  Cell CellAt(int row, int col) const { return rows_->CellAt(static_cast<uint32_t>(row), col); }
  // Rows [first, first + n) of column `col` (GridRows::Cells).
  std::shared_ptr<const CellColumn> ColumnCells(int col, size_t first, size_t n, size_t* base) const {
    return rows_->Cells(col, first, n, base);
  }
  QString Text(int row, int col) const { return CellAt(row, col).ToString(); }
  void SetText(int row, int col, QStringView text) { StoredCells(col).SetText(Store(row), text); }
  void SetInt(int row, int col, int64_t value) { StoredCells(col).SetInt(Store(row), value); }
  void SetDouble(int row, int col, double value) { StoredCells(col).SetDouble(Store(row), value); }
  void Set(int row, int col, const Cell& cell) { StoredCells(col).Set(Store(row), cell); }
  // Cell (row, col) takes the contents of cell (from, col) (CellColumn::CopyCell).
  void CopyCell(int from, int row, int col);
  // Cell (row, col) takes `raw`, read from cell (from, col) while the column's generation
  // was `generation` (CellColumn::SetRaw); false, changing nothing, when that fails or
  // row `from` is an item's (then CopyCell does it).
  bool SetRaw(int row, int col, uint64_t raw, uint32_t generation, int from);
  // The cell's stored bytes and the column's generation, for SetRaw; false for an item's
  // row.
  bool RawCell(int row, int col, uint64_t* raw, uint32_t* generation) const;
  // The text as shown: the column list's text for a stored id, else a number in the
  // column's format, else the text as stored.
  QString DisplayText(int row, int col) const;

  const CellStyle& Style(int row, int col) const {
    return styles_.Style(static_cast<size_t>(row), static_cast<size_t>(col));
  }
  GridStyles& Styles() { return styles_; }
  const GridStyles& Styles() const { return styles_; }

  QVariant RowData(int row) const { return rows_->Data(static_cast<uint32_t>(row)); }
  // The row's data as an integer (as RowData(row).toLongLong(), without a variant for
  // the usual stored integer).
  int64_t RowDataInt(int row) const { return rows_->RowData(static_cast<uint32_t>(row)); }
  void SetRowData(int row, const QVariant& value);
  void SetRowData(int row, int64_t value) { rows_->Stored().RowDataCells().SetInt(Store(row), value); }
  bool RowHidden(int row) const { return rowHidden_[static_cast<size_t>(row)] != 0; }
  void SetRowHidden(int row, bool hidden);
  int HiddenRowCount() const { return hiddenCount_; }
  int RowHeightTwips(int row) const;  // -1: default
  void SetRowHeightTwips(int row, int twips);
  const std::map<int, int>& RowHeights() const { return rowHeights_; }

  ColumnInfo& Column(int col) { return info_[static_cast<size_t>(col)]; }
  const ColumnInfo& Column(int col) const { return info_[static_cast<size_t>(col)]; }

  // Clears cell texts and/or styles of [r1, r2] x [c1, c2]; row data of whole rows.
  void Clear(int r1, int r2, int c1, int c2, bool text, bool styles, bool rowData);

  // Stable sort of rows [r1, r2] by the key columns [c1, c2] in order: empty cells
  // first, then numbers (cells holding numbers, texts that read as numbers in the
  // user's locale, dates in date columns) by value, then other texts without regard to
  // case. A key column's texts, when at least 64 of them share at most half as many
  // stored copies, are ranked once, so that rows compare numbers. One key column whose
  // texts (if any) are ranked sorts by a radix sort (a counting sort with up to 2^15
  // distinct keys); other keys by comparisons. With `shown`, a key column whose list maps
  // ids to texts sorts by the texts shown (a cell the list does not map, by its own).
  // Rows that are all items of a source whose column has entries (RowSourceFast) sort
  // by the keys of those few cells alone, in the same order.
  void Sort(int r1, int r2, int c1, int c2, bool descending, bool shown = false);

 private:
  // The stored row holding row `row`, made one first for an item's row.
  size_t Store(int row) { return rows_->Store(static_cast<size_t>(row)); }
  CellColumn& StoredCells(int col) { return rows_->Stored().Column(col); }
  // The stored rows alone once no row names an item of the source (RowOverlay).
  void Unlayer();
  // Rows [first, first + n) take the rows order[0, n) held.
  void Reorder(size_t first, size_t n, const BigVector<uint32_t>& order);

  SpareBlocks spares_;
  std::vector<ColumnInfo> info_;
  std::unique_ptr<GridRows> rows_ = std::make_unique<StoredRows>(&spares_, &info_);
  std::vector<uint8_t> rowHidden_;
  int hiddenCount_ = 0;
  std::map<int, int> rowHeights_;
  GridStyles styles_;
};

}  // namespace ctl::grid
