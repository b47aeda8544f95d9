/*
 * Builds and keeps up report grids. It turns column definitions into headings, formats and id
 * lists, and writes raw values as typed cells through TypedValue and GridCellWriter. It also adds
 * a totals row summed from the cells as shown, scaled to whole numbers by ShownScaler.
 * LoadReportGrid runs the steps in this order: reset the grid, build the columns, let the caller
 * append rows, then totals, freezing, alignment, sort, selection and autosize. GridLoad shows the
 * progress dialog and uses the shared g_loading flag to refuse a second load while events are
 * pumped.
 */
#include "reports/mdlGrid.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>
#include <QFileInfo>

#include "database/DbAccess.h"
#include "database/clsRptColDef.h"
#include "database/clsRptDef.h"
#include "database/store/ReportTables.h"
#include "platform/controls/GridControl.h"
#include "platform/runtime/Currency.h"
#include "platform/runtime/DecimalDigits.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/ui/Prompt.h"
#include "services/clsSystem.h"
#include "services/frmProgress.h"

namespace reports {
namespace {

// Unit ("U"), per-unit money ("C") and amount ("A") columns hold numbers shown through a format.
bool IsAmountType(const QString& t) {
  return t.size() == 1 && (t[0] == u'U' || t[0] == u'C' || t[0] == u'A');
}

bool IsIntegerType(const QString& t) { return t.size() == 1 && t[0] == u'I'; }

// Every character of `s` as a literal of a number format.
QString Literal(const QString& s) {
  // Prefixes each character with a backslash, as "US$" gives "\U\S\$", so symbol characters are
  // never read as format codes.
  QString out;
  for (QChar c : s) {
    out += u'\\';
    out += c;
  }
  return out;
}

// The typed cell value of a raw value: a number, an integer, a text or null (empty).
QVariant TypedValue(const clsRptColDef& def, const QVariant& raw, GridCellWriter* writer) {
  const QString& t = def.m_sDataType;
  // No value (a column the filler does not know) is an empty cell of any type.
  if (raw.typeId() == QMetaType::QString && raw.toString().isEmpty()) return QString();
  if (IsAmountType(t)) {
    const double v = raw.toDouble();
    // An exact zero becomes a null QVariant, which writes an empty cell; any other value is kept
    // as a double.
    return v == 0 ? QVariant() : QVariant(v);
  }
  // Integer columns map -1 to 0 and are kept as qlonglong so they are written as integer cells.
  if (IsIntegerType(t)) return QVariant::fromValue<qlonglong>(gSystem().Minus1ToZero(raw.toInt()));
  if (t == QLatin1String("D")) {
    const QString stored = raw.toString();
    // A writer converts each stored date once through its cache; without a writer every call
    // converts again.
    const QString shown = writer ? writer->DateText(stored)
                                 : gSystem().DBDateToDislayDate(stored, QStringLiteral("Short Date"));
    // A stored date that is not blank but does not convert shows kUnreadable rather than an empty
    // cell.
    return shown.isEmpty() && !stored.trimmed().isEmpty() ? QString(QLatin1String(kUnreadable)) : shown;
  }
  return raw.toString();
}

// Decimals shown by a column format (rt::FormatDecimals). A column without a format
// shows what it holds: the database's most, 4.
int FormatDecimals(const QString& fmt) { return fmt.isEmpty() ? 4 : rt::FormatDecimals(fmt); }

}  // namespace

// An integer cell is scaled exactly, so 7 at 2 decimals gives 700. Cells that are neither integers
// nor doubles give false.
bool ShownScaler::Scaled(const ctl::grid::CellColumn& cells, size_t row, int64_t& scaled) {
  const ctl::grid::CellKind kind = cells.Kind(row);
  if (kind == ctl::grid::CellKind::Int) {
    scaled = cells.IntValue(row);
    for (int d = 0; d < decimals_; ++d) scaled *= 10;
    return true;
  }
  return kind == ctl::grid::CellKind::Double && Scaled(cells.DoubleValue(row), scaled);
}

bool ShownScaler::Scaled(double value, int64_t& scaled) {
  static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  // Powers up to 10^8 come from the table; larger decimals use std::pow.
  const double x = value * (decimals_ < 9 ? kPow10[decimals_] : std::pow(10.0, decimals_));
  // Away from a half the binary product rounds as the decimal value does.
  if (const double frac = std::abs(x - std::trunc(x)); std::abs(frac - 0.5) > 1e-6 && std::abs(x) < 1e15) {
    scaled = static_cast<int64_t>(std::round(x));
    return true;
  }
  // Near a half the value is rounded on its exact decimal digits, half away from zero. The result
  // is cached in one of 2^12 slots chosen from the top bits of a multiplicative hash of the
  // double's bits.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  Known& known = known_[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kKnownBits)];
  if (!known.used || known.bits != bits) {
    const std::optional<int64_t> exact =
        rt::DecimalDigits::FromDouble(value).ToScaled(decimals_, rt::Rounding::HalfAwayFromZero);
    // A slot stores one value; another value hashing to it replaces the entry. When ToScaled gives
    // no result, the entry keeps exact false, so Scaled returns false.
    known = {bits, exact.value_or(0), exact.has_value(), true};
  }
  scaled = known.scaled;
  return known.exact;
}

namespace {

// The last row when its RowData marks a data row (above 0); otherwise the row before it, skipping
// the totals row (RowData -1000).
int LastDataRow(const ctl::GridControl& grd) {
  const int last = grd.Rows() - 1;
  return grd.RowData(last).toLongLong() > 0 ? last : last - 1;
}

// Set only by the GridLoad that started, and cleared only by that GridLoad's destructor.
bool g_loading = false;

}  // namespace

GridFormats GridFormats::Read(clsDB& db) {
  return {db.DecimalsUnitsFormat(), db.DecimalsPerUnitFormat(), db.DecimalsAmountsFormat(),
          gSystem().GetCurrencySymbol()};
}

// Units get their format without a symbol. "C" and "A" get a positive and a negative section, each
// with the escaped symbol first. With "$" and "0.00", -5 shows as "$-5.00".
QString GridFormats::ColumnFormat(const QString& t) const {
  if (t == QLatin1String("U")) return units;
  if (t != QLatin1String("C") && t != QLatin1String("A")) return {};
  // The symbol stands before the sign, as "$-5.00".
  const QString& fmt = t == QLatin1String("C") ? perUnit : amounts;
  const QString sym = Literal(currency);
  return sym + fmt + u';' + sym + QStringLiteral("\\-") + fmt;
}

void LoadGridColumns(ctl::GridControl& grd, const clsRptDef& RptDef) {
  try {
    const int32_t n = RptDef.m_collColumnDefs.Count();
    if (n == 0) return;
    // One grid column per definition column, plus column 0 for selection. A definition with no
    // columns returns early and leaves the grid as it was.
    grd.setCols(n + 1);
    const GridFormats formats = GridFormats::Read();
    for (int32_t k = 1; k <= n; ++k) {
      const clsRptColDef& def = RptDef.m_collColumnDefs.Item(k);
      grd.setTextMatrix(0, k, def.m_sDisplayName);
      // ColData keeps each column's report column id.
      grd.setColData(k, def.m_nRowID);
      grd.setColFormat(k, formats.ColumnFormat(def.m_sDataType));
    }
    LoadGridComboLists(grd, RptDef);
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("LoadGridColumns"));
  }
}

void LoadGridComboLists(ctl::GridControl& grd, const clsRptDef& RptDef) {
  clsDB& db = gDB();
  // Limited to the grid's report columns, so a definition longer than the grid is never indexed
  // past the grid's last column.
  const int32_t n = std::min(RptDef.m_collColumnDefs.Count(), grd.Cols() - 1);
  for (int32_t k = 1; k <= n; ++k) {
    const clsRptColDef& def = RptDef.m_collColumnDefs.Item(k);
    if (def.m_nCatTypeID > 0) {
      grd.setColComboList(k, db.ListComboStr(static_cast<store::ListType>(def.m_nCatTypeID)));
    }
  }
}

void FormatGrid(ctl::GridControl& grd, const clsRptDef& RptDef) {
  try {
    // Totals come first so the freezing and alignment below apply to a grid that already has its
    // final rows.
    ShowGridTotals(grd, RptDef);
    // The count is of report columns: column 0 (the selection column, hidden in
    // transaction grids) stays with them, and at least one report column scrolls.
    const int32_t freeze = RptDef.m_udRptOptions.m_nNumOfColumns2Freeze;
    // With 5 grid columns (4 report columns), a freeze of 2 freezes 3 columns. A freeze of 4 would
    // leave no report column to scroll, so nothing is frozen.
    grd.setFrozenCols(freeze > 0 && freeze + 1 < grd.Cols() ? freeze + 1 : 0);
    const int32_t n = std::min(RptDef.m_collColumnDefs.Count(), grd.Cols() - 1);
    for (int32_t k = 1; k <= n; ++k) {
      const clsRptColDef& def = RptDef.m_collColumnDefs.Item(k);
      int align = ctl::flexAlignLeftCenter;
      if (def.m_sAlignment == QLatin1String("C")) align = ctl::flexAlignCenterCenter;
      if (def.m_sAlignment == QLatin1String("R")) align = ctl::flexAlignRightCenter;
      grd.setColAlignment(k, align);
      if (def.m_sDataType == QLatin1String("D")) grd.setColDataType(k, ctl::flexDTDate);
    }
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("FormatGrid"));
  }
}

void SortGridByColumn(ctl::GridControl& grd, int32_t nCol, int32_t nOrder) {
  // The grid needs at least the heading and two rows, and the column must be inside it.
  if (nCol < 0 || nCol >= grd.Cols() || grd.Cols() <= 1 || grd.Rows() <= 2) return;
  const int last = LastDataRow(grd);
  if (last <= 1) return;
  // Sorting only rows 1 to the last data row keeps the heading and the totals row in place.
  grd.Select(1, nCol, last, nCol);
  grd.SortShown(nOrder == 1 ? ctl::flexSortGenericDescending : ctl::flexSortGenericAscending);
  // Leaves a single cell selected, on row 1 of the sorted column.
  grd.Select(1, nCol);
}

void FormatGridValue(const clsRptColDef& ColDef, QVariant& vValue, const QString& sUnitsFmt,
                     const QString& sPerUnitFmt, const QString& sAmountsFmt) {
  const QVariant typed = TypedValue(ColDef, vValue, nullptr);
  if (!IsAmountType(ColDef.m_sDataType)) {
    // Non-amount columns give the typed value's text: a number for "I", a short date or
    // kUnreadable for "D".
    vValue = typed.toString();
    return;
  }
  const GridFormats formats{sUnitsFmt, sPerUnitFmt, sAmountsFmt, gSystem().GetCurrencySymbol()};
  // A null (exact zero) amount gives empty text; any other amount is formatted as its grid column
  // would show it.
  vValue = typed.isNull() ? QString() : rt::Format(typed, formats.ColumnFormat(ColDef.m_sDataType));
}

void StyleGridRow(ctl::GridControl& grd, int32_t nRow, int32_t nForeColor, int32_t nBackColor) {
  const int last = grd.Cols() - 1;
  // Column 0 is never coloured. A grid with only column 0 is left alone, and a negative colour
  // leaves that colour unchanged.
  if (last < 1) return;
  if (nForeColor >= 0) grd.setCell(ctl::flexcpForeColor, nRow, 1, nRow, last, nForeColor);
  if (nBackColor >= 0) grd.setCell(ctl::flexcpBackColor, nRow, 1, nRow, last, nBackColor);
}

void ShowGridTotals(ctl::GridControl& grd, const clsRptDef& RptDef) {
  // The old totals row is dropped first, so it is never summed and repeated calls never stack a
  // second one.
  if (GridHasTotalsRow(grd)) grd.setRows(grd.Rows() - 1);
  // Rows() above 2 means at least two data rows once the heading is counted.
  if (RptDef.RequiresToBeTotaled() && grd.Rows() > 2) {
    const int totals = grd.Rows();
    const int32_t n = std::min(RptDef.m_collColumnDefs.Count(), grd.Cols() - 1);
    // The cells are added as shown: each rounded to its column's decimals.
    struct Total {
      int32_t col;
      int decimals;
      // The total in units of 10^-decimals, so 2.50 at 2 decimals is held as 250.
      int64_t sum;
      bool uncomputed;  // a cell holds text in place of its number
    };
    std::vector<Total> sums, read;
    // The sums the rows' source made, the others read from the data rows' cells.
    const ctl::grid::GridData& data = grd.Data();
    for (int32_t k = 1; k <= n; ++k) {
      const clsRptColDef& def = RptDef.m_collColumnDefs.Item(k);
      if (!def.m_bCanBeTotal) continue;
      const int decimals = ColumnDecimals(grd, k);
      // The row source's own sum is used when it has one; other columns are summed from their
      // cells below.
      if (const auto made = data.AllRows().Sum(k, 1, decimals))
        sums.push_back({k, decimals, made->scaled, made->text});
      else
        read.push_back({k, decimals, 0, false});
    }
    // Over row ranges, each range with its own scalers and sums; integer sums add
    // exactly.
    const std::vector<size_t> bounds = ctl::grid::RowRangeBounds(static_cast<size_t>(totals - 1));
    std::vector<std::vector<ShownScaler>> shown(bounds.size() - 1);
    for (auto& scalers : shown)
      for (const Total& t : read) scalers.emplace_back(t.decimals);
    std::vector<std::vector<int64_t>> part(bounds.size() - 1, std::vector<int64_t>(read.size(), 0));
    std::vector<std::vector<char>> text(bounds.size() - 1, std::vector<char>(read.size(), 0));
    // The totalled columns' cells are read a block of rows at a time.
    constexpr size_t kBlock = 4096;
    if (!read.empty())
      ctl::grid::ForEachRowRange(bounds, [&](size_t range) {
        // Range r covers rows bounds[r]+1 to bounds[r+1], read up to 4096 rows at a time. For
        // example, a range of rows 1 to 5000 reads rows 1 to 4096, then rows 4097 to 5000.
        for (size_t from = bounds[range] + 1; from <= bounds[range + 1]; from += kBlock) {
          const size_t n = std::min(kBlock, bounds[range + 1] + 1 - from);
          for (size_t t = 0; t < read.size(); ++t) {
            size_t base = 0;
            const std::shared_ptr<const ctl::grid::CellColumn> cells = data.ColumnCells(read[t].col, from, n, &base);
            for (size_t i = 0; i < n; ++i) {
              int64_t v = 0;
              // Rows whose RowData is 0 or below are not data rows and are skipped.
              if (data.RowDataInt(static_cast<int>(from + i)) <= 0) continue;
              // A text cell marks the column uncomputed. A cell that is neither a number nor text
              // adds nothing.
              if (shown[range][t].Scaled(*cells, base + i, v))
                part[range][t] += v;
              else if (cells->Kind(base + i) == ctl::grid::CellKind::Text)
                text[range][t] = 1;
            }
          }
        }
      });
    for (size_t range = 0; range < part.size(); ++range)
      for (size_t t = 0; t < read.size(); ++t) {
        // The partial sums are added as int64 in range order, so the total does not depend on how
        // rows were split.
        read[t].sum += part[range][t];
        read[t].uncomputed |= text[range][t] != 0;
      }
    sums.insert(sums.end(), read.begin(), read.end());
    // The new row's index is the old row count, so it becomes the last row.
    grd.setRows(totals + 1);
    grd.setRowData(totals, kTotalsRowData);
    // The writer is made after setRows and never appends, so its Finish leaves the row count
    // alone.
    GridCellWriter writer(grd);
    for (const Total& t : sums) {
      const clsRptColDef& def = RptDef.m_collColumnDefs.Item(t.col);
      if (t.uncomputed)
        writer.SetUncomputed(totals, t.col);
      else
        writer.Set(totals, t.col, def, rt::DecimalDigits::FromScaled(t.sum, t.decimals).ToDouble());
    }
    if (grd.Cols() > 1) grd.setCell(ctl::flexcpBackColor, totals, 1, totals, grd.Cols() - 1, kTotalsBackColor);
    // The label goes in the first shown report column without a total: column 0 is
    // hidden in some panes and never printed.
    int32_t label = 0;
    // The label goes in the first visible column without a total. When every column has a total or
    // is hidden, it stays in column 0.
    for (int32_t c = 1; c < grd.Cols() && label == 0; ++c) {
      const bool totalled = std::any_of(sums.begin(), sums.end(), [c](const Total& t) { return t.col == c; });
      if (!totalled && !grd.ColHidden(c)) label = c;
    }
    grd.setTextMatrix(totals, label, QStringLiteral("Total:"));
  }
  // Runs whether or not a totals row was added.
  if (grd.Rows() > 0 && grd.Cols() > 0) {
    grd.setCell(ctl::flexcpFontBold, 0, 0, grd.Rows() - 1, 0, true);
    grd.setCell(ctl::flexcpAlignment, 0, 0, grd.Rows() - 1, 0, ctl::flexAlignCenterCenter);
  }
}

QString GridNotes::Cut(const QString& note) {
  constexpr int32_t kNotesMaxLen = 255;
  return gSystem().StrTruncate(note, kNotesMaxLen);
}

void GridNotes::ReportUnreadable(const QString& whose, const QString& tablePath) const {
  if (unreadable_ == 0 && fields_.empty()) return;
  const QString table = QFileInfo(tablePath).fileName();
  const QString mark = QLatin1Char('"') + QLatin1String(kUnreadable) + QLatin1Char('"');
  QString text;
  if (unreadable_ > 0) {
    // The memo file is the table's name with its extension replaced, as "trans.dbf" gives
    // "trans.fpt". A name without a dot keeps its whole name, since left(-1) returns the whole
    // string.
    const QString memo = table.left(table.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".fpt");
    text = (unreadable_ == 1 ? QStringLiteral("The note of 1 of the %1 shown cannot be read").arg(whose)
                             : QStringLiteral("The notes of %1 of the %2 shown cannot be read").arg(unreadable_).arg(whose)) +
           QStringLiteral(": the file that holds the notes (") + memo + QStringLiteral(") is damaged. Those notes show as ") +
           mark + QStringLiteral("; everything else shown is as stored.\n\nTo get the notes back, restore ") + memo +
           QStringLiteral(" from a backup.");
  }
  if (!fields_.empty()) {
    constexpr size_t kListed = 20;
    QStringList tables;
    for (const Field& f : fields_) {
      // A field with no table of its own belongs to the reported table. Names are collected once
      // each, sorted and joined with " and ".
      const QString name = f.tablePath.isEmpty() ? table : QFileInfo(f.tablePath).fileName();
      if (!tables.contains(name)) tables << name;
    }
    tables.sort();
    const QString held = tables.join(QStringLiteral(" and "));
    if (!text.isEmpty()) text += QStringLiteral("\n\n");
    text += (fields_.size() == 1 ? QStringLiteral("1 value of the %1 shown cannot be read").arg(whose)
                                 : QStringLiteral("%1 values of the %2 shown cannot be read").arg(fields_.size()).arg(whose)) +
            QStringLiteral(": ") + held + (tables.size() == 1 ? QStringLiteral(" holds") : QStringLiteral(" hold")) +
            QStringLiteral(" no number or date in their place. They show as ") + mark +
            QStringLiteral(", the figures made from them and the totals of their columns as \"") +
            QLatin1String(kUncomputed) + QStringLiteral("\":");
    // At most 20 field names are listed; "..." stands for the rest.
    for (size_t i = 0; i < fields_.size() && i < kListed; ++i) text += QLatin1Char('\n') + fields_[i].name;
    if (fields_.size() > kListed) text += QStringLiteral("\n...");
    text += QStringLiteral("\n\nTo get them back, restore ") + held + QStringLiteral(" from a backup or enter them again.");
  }
  // One message for both parts, separated by a blank line.
  ui::MsgBox(text, ui::vbExclamation);
}

int ColumnDecimals(const ctl::GridControl& grd, int32_t nCol) { return FormatDecimals(grd.ColFormat(nCol)); }

double ShownProduct(const ctl::GridControl& grd, int32_t nCol, rt::Currency a, rt::Currency b) {
  return rt::ShownProduct(a, b, ColumnDecimals(grd, nCol));
}

bool GridHasTotalsRow(const ctl::GridControl& grd) {
  // Needs the heading and at least one more row, and the last row's RowData must be
  // kTotalsRowData.
  return grd.Rows() >= 2 && grd.RowData(grd.Rows() - 1).toLongLong() == kTotalsRowData;
}

void GridCellWriter::Set(int nRow, int nCol, const clsRptColDef& ColDef, const QVariant& vRaw) {
  const QVariant v = TypedValue(ColDef, vRaw, this);
  switch (v.typeId()) {
    // The QVariant type chooses how the cell is stored. A null amount has no type, so it falls to
    // the default and writes empty text.
    case QMetaType::Double: grd_.setTextMatrix(nRow, nCol, v.toDouble()); break;
    case QMetaType::LongLong: grd_.setTextMatrix(nRow, nCol, v.toLongLong()); break;
    default: grd_.setTextMatrix(nRow, nCol, v.toString()); break;
  }
}

void SetGridCell(ctl::grid::CellColumn& cells, size_t at, const clsRptColDef& ColDef, const QVariant& vRaw) {
  const QVariant v = TypedValue(ColDef, vRaw, nullptr);
  switch (v.typeId()) {
    case QMetaType::Double: cells.SetDouble(at, v.toDouble()); break;
    case QMetaType::LongLong: cells.SetInt(at, v.toLongLong()); break;
    default: cells.SetText(at, v.toString()); break;
  }
}

void GridCellWriter::SetText(int nRow, int nCol, const clsRptColDef& ColDef, const QString& sRaw) {
  const QString& t = ColDef.m_sDataType;
  // Empty text, and text for a column without a numeric or date type, are written unchanged. Only
  // typed columns go through Set to be converted.
  if (sRaw.isEmpty() || !(IsAmountType(t) || t == QLatin1String("I") || t == QLatin1String("D")))
    grd_.setTextMatrix(nRow, nCol, sRaw);
  else
    Set(nRow, nCol, ColDef, sRaw);
}

void GridCellWriter::SetUncomputed(int nRow, int nCol) { grd_.setTextMatrix(nRow, nCol, QLatin1String(kUncomputed)); }

void GridCellWriter::SetUnreadable(int nRow, int nCol) { grd_.setTextMatrix(nRow, nCol, QLatin1String(kUnreadable)); }

void GridCellWriter::SetNumber(int nRow, int nCol, const clsRptColDef& ColDef, double vRaw) {
  if (!IsAmountType(ColDef.m_sDataType)) {
    Set(nRow, nCol, ColDef, vRaw);
  } else if (vRaw == 0) {
    grd_.setTextMatrix(nRow, nCol, QString());
  } else {
    grd_.setTextMatrix(nRow, nCol, vRaw);
  }
}

void GridCellWriter::SetInteger(int nRow, int nCol, const clsRptColDef& ColDef, int32_t nRaw) {
  if (IsIntegerType(ColDef.m_sDataType))
    grd_.setTextMatrix(nRow, nCol, static_cast<int64_t>(gSystem().Minus1ToZero(nRaw)));
  else if (IsAmountType(ColDef.m_sDataType))
    SetNumber(nRow, nCol, ColDef, nRaw);
  else
    Set(nRow, nCol, ColDef, nRaw);
}

// alive_ becomes null if the grid is destroyed, and Finish checks it before resizing.
GridCellWriter::GridCellWriter(ctl::GridControl& grd) : grd_(grd), alive_(&grd) {}

void GridCellWriter::Copy(int nFromRow, int nRow, int nCol) { grd_.CopyCell(nFromRow, nRow, nCol); }

void GridCellWriter::Share(const ctl::SharedCell& shared, int nRow, int nCol) { grd_.setSharedCell(nRow, nCol, shared); }

ctl::SharedCell GridCellWriter::Shared(int nRow, int nCol) const { return grd_.ShareCell(nRow, nCol); }

int GridCellWriter::AppendRow() {
  // The first append starts after the rows the grid already has.
  if (used_ < 0) used_ = grd_.Rows();
  // Grows by a quarter of the rows in use, at least 1 and at most 16384. For example, with 40 rows
  // in use it grows to 50, and with 1 it grows to 2.
  if (used_ >= grd_.Rows()) grd_.setRows(used_ + std::clamp(used_ / 4, 1, 16384));
  return used_++;
}

void GridCellWriter::Reserve(int nRows) {
  if (used_ < 0) used_ = grd_.Rows();
  // One row more, dropped by Finish: the totals row added after the load then fits in
  // the room made, instead of every column growing again.
  if (nRows > 0 && used_ + nRows + 1 > grd_.Rows()) grd_.setRows(used_ + nRows + 1);
}

void GridCellWriter::Finish() {
  // Trims the grid to the rows appended, unless no append or reserve ran or the grid is gone.
  // Resetting to -1 makes the next append start from the grid's row count again.
  if (used_ >= 0 && !alive_.isNull() && used_ < grd_.Rows()) grd_.setRows(used_);
  used_ = -1;
}

const QString& GridCellWriter::DateText(const QString& sStored) {
  // Each stored text is converted once per writer, and later calls return the cached text.
  auto it = dates_.constFind(sStored);
  if (it == dates_.constEnd())
    it = dates_.insert(sStored, gSystem().DBDateToDislayDate(sStored, QStringLiteral("Short Date")));
  return it.value();
}

GridLoad::GridLoad(ctl::GridControl& grd) : grid_(&grd) {
  // A second load while one runs leaves started_ false and shows no dialog; its caller must do
  // nothing.
  if (g_loading) return;
  g_loading = started_ = true;
  gSystem().WaitDlgShow(dlg_, QStringLiteral("Loading Data"), QStringLiteral("Please wait..."), false, true);
}

GridLoad::~GridLoad() {
  // A load that never started has no dialog to remove and must not clear another load's flag.
  if (!started_) return;
  gSystem().WaitDlgRemove(dlg_);
  g_loading = false;
}

bool GridLoad::Continue() {
  // The clock is read once every few rows.
  if ((calls_++ & 31) == 0 && pump_.Due()) QCoreApplication::processEvents();
  return !Cancelled();
}

void LoadReportGrid(ctl::GridControl& grd, const clsRptDef& RptDef, int32_t nSelID,
                    const std::function<void(GridLoad&)>& loadRows, const QString& sErrorLabel) {
  GridLoad load(grd);
  if (!load.Started()) return;
  try {
    // The grid is cut to the heading row and column 0 before the definition's columns are added.
    grd.setRows(1);
    grd.setCols(1);
    grd.setFrozenCols(0);
    LoadGridColumns(grd, RptDef);
    if (load.Cancelled()) return;
    // The rows are appended by the caller, which should call load.Continue() to let Cancel and
    // repaints through.
    loadRows(load);
    // Only a vanished grid stops here. After a Cancel, the rows appended so far are still
    // totalled, sorted and sized.
    if (load.grid() == nullptr) return;
    FormatGrid(grd, RptDef);
    SortGridByColumn(grd, 1, RptDef.m_udRptOptions.m_udRptColSortOrder);
    clsSystem& sys = gSystem();
    sys.GridSelectRow(grd, 1);
    // Row 1 is selected first, so a row stays selected if nSelID is not found.
    if (nSelID > 0) sys.GridSelectRowAtID(grd, nSelID);
    grd.AutoSize(0, grd.Cols() - 1);
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(sErrorLabel);
  }
}

bool WithReportTables(const std::function<void(const store::ReportTables& tables)>& work, bool withoutTran) {
  const store::ReportTables tables(gDB().Session());
  dbaccess::Report(tables.failure(), "WithReportTables");
  // Work runs when the transactions opened, or, with withoutTran, when only the products did. The
  // result tells callers whether the transactions were available.
  if (tables.HasTransactions() || (withoutTran && tables.HasProducts())) work(tables);
  return tables.HasTransactions();
}

// True when the grid has been deleted, or when the progress dialog still exists and its Cancel was
// pressed.
bool GridLoad::Cancelled() const { return grid_.isNull() || (!dlg_.isNull() && dlg_->Cancelled()); }

}  // namespace reports
