#include "reports/mdlTranGrid.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/RptColumnIds.h"
#include "database/clsDB.h"
#include "database/clsRptDef.h"
#include "database/store/ReportTables.h"
#include "database/store/Scans.h"
#include "database/store/Session.h"
#include "platform/controls/GridControl.h"
#include "platform/runtime/Currency.h"
#include "platform/runtime/Error.h"
#include "platform/ui/Prompt.h"
#include "reports/mdlGrid.h"
#include "services/clsSystem.h"

namespace reports {
namespace {

// Missing products named one per line in the summary message, at most.
constexpr size_t kMissingListed = 20;
// Records decoded at once by the load of every transaction.
constexpr size_t kChunkRows = 65536;

// What a transaction row shows of its product.
using ProductInfo = store::ProductLabels;

// The values of the keys met during one load, kept in the table itself (open
// addressing), so that a look-up touches one place. Values move when it grows.
template <class Key, class Value>
class FlatMap {
 public:
  // The value of `key`; `added` tells whether it was just made (value-initialised).
  Value& Find(Key key, bool* added) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
      Entry& e = slots_[i];
      if (!e.used) {
        e.used = true;
        e.key = key;
        ++count_;
        *added = true;
        return e.value;
      }
      if (e.key == key) {
        *added = false;
        return e.value;
      }
    }
  }

 private:
  struct Entry {
    Key key{};
    bool used = false;
    Value value{};
  };
  // The top bits of the key times the golden ratio: every bit of the key counts.
  size_t Slot(Key key) const { return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> shift_); }
  void Grow() {
    std::vector<Entry> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(slots_.size());
    for (Entry& e : old) {
      if (!e.used) continue;
      size_t i = Slot(e.key);
      while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = std::move(e);
    }
  }
  std::vector<Entry> slots_;
  int shift_ = 64;
  size_t count_ = 0;
};

// Small numbers for the keys met during one load, kept in a plain array (ids, days:
// few and close together, so a look-up stays in the cache); other keys in a FlatMap.
template <class Key>
class KeyIndex {
 public:
  static constexpr int kNone = -1;
  // The slot of `key`, whose place in the array is `dense` (-1: none); `added` tells
  // whether it was just made (value kNone).
  int& Find(Key key, int64_t dense, bool* added) {
    if (dense < 0 || dense >= kDenseMax) {
      int& slot = map_.Find(key, added);
      if (*added) slot = kNone;
      return slot;
    }
    const size_t at = static_cast<size_t>(dense);
    if (at >= array_.size()) array_.resize(std::max(at + 1, array_.size() * 2), kUnseen);
    int& slot = array_[at];
    *added = slot == kUnseen;
    if (*added) slot = kNone;
    return slot;
  }

 private:
  static constexpr int64_t kDenseMax = int64_t{1} << 20;
  static constexpr int kUnseen = -2;
  std::vector<int> array_;
  FlatMap<Key, int> map_;
};

// A stored date "YYYYMMDD" (1900 to 2155) as a day number; -1 for any other text.
int64_t DayNumber(uint64_t key) {
  int d[8];
  for (int i = 0; i < 8; ++i) {
    const int c = static_cast<int>((key >> (8 * i)) & 0xFF);
    if (c < '0' || c > '9') return -1;
    d[i] = c - '0';
  }
  const int year = d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
  const int month = d[4] * 10 + d[5];
  const int day = d[6] * 10 + d[7];
  if (year < 1900 || year > 2155 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
  return ((year - 1900) * 12 + month - 1) * 31 + day - 1;
}

bool IsProductColumn(int32_t id) {
  using namespace trancol;
  return id == kProductName || id == kPartNumber || (id >= kLocation && id <= kCustom4);
}

// The products of one load, each read once by its row id (a missing one too), with
// the shared cells of the columns that show them.
class ProductCache {
 public:
  ProductCache(const store::ReportTables& tables, const clsRptDef& def) : scan_(tables.ScanProducts()) {
    slotOf_.assign(static_cast<size_t>(def.m_collColumnDefs.Count()) + 1, -1);
    int k = 0;
    for (const clsRptColDef& c : def.m_collColumnDefs) {
      ++k;
      if (IsProductColumn(c.m_nRowID)) {
        slotOf_[static_cast<size_t>(k)] = stride_++;
        shown_.push_back(c.m_nRowID);
      }
    }
  }
  // The product's index, or -1 when it is missing.
  int Find(int32_t id) {
    bool added = false;
    int& index = index_.Find(id, id, &added);
    if (added) {
      std::optional<ProductInfo> p = Read(id);
      index = p ? static_cast<int>(products_.size()) : -1;
      if (p) products_.push_back(std::move(*p));
      cells_.resize(products_.size() * static_cast<size_t>(stride_));
    }
    return index;
  }
  const ProductInfo& Info(int i) const { return products_[static_cast<size_t>(i)]; }
  size_t Count() const { return products_.size(); }
  // The shared cell of product i in grid column k, a product column.
  ctl::SharedCell& Cell(int i, int k) {
    return cells_[static_cast<size_t>(i) * static_cast<size_t>(stride_) + static_cast<size_t>(slotOf_[static_cast<size_t>(k)])];
  }

 private:
  // Only the fields a column shows.
  std::optional<ProductInfo> Read(int32_t id) {
    if (!scan_.Find(id)) return std::nullopt;
    const store::ProductView& row = scan_.row();
    ProductInfo p;
    for (int32_t colId : shown_) {
      switch (colId) {
        case trancol::kProductName: p.name = row.Name(); break;
        case trancol::kPartNumber: p.partNo = row.PartNo(); break;
        case trancol::kLocation: p.location = row.Location(); break;
        case trancol::kGroup: p.group = row.Group(); break;
        case trancol::kManufacturer: p.manuf = row.Manuf(); break;
        case trancol::kVendor: p.vendor = row.Vendor(); break;
        default: {
          const size_t i = static_cast<size_t>(colId - trancol::kCustom1);
          p.custom[i] = row.Custom(i);
        }
      }
    }
    return p;
  }

  store::ProductScan scan_;
  std::vector<int> slotOf_;  // per grid column: its place among the product columns
  std::vector<int32_t> shown_;  // the product columns' ids
  int stride_ = 0;           // product columns
  KeyIndex<int32_t> index_;
  std::vector<ProductInfo> products_;
  std::vector<ctl::SharedCell> cells_;  // per product, per product column
};

// The raw value a transaction row shows of its product in column `colId`.
QVariant ProductValue(int32_t colId, const ProductInfo& p) {
  switch (colId) {
    case trancol::kProductName: return p.name;
    case trancol::kPartNumber: return p.partNo;
    case trancol::kLocation: return p.location;
    case trancol::kGroup: return p.group;
    case trancol::kManufacturer: return p.manuf;
    case trancol::kVendor: return p.vendor;
    case trancol::kCustom1:
    case trancol::kCustom2:
    case trancol::kCustom3:
    case trancol::kCustom4: return p.custom[static_cast<size_t>(colId - trancol::kCustom1)];
    default: return QString();
  }
}

bool IsAmountColumn(const clsRptColDef& def) {
  const QString& t = def.m_sDataType;
  return t.size() == 1 && (t[0] == u'U' || t[0] == u'C' || t[0] == u'A');
}

bool IsIntegerColumn(const clsRptColDef& def) { return def.m_sDataType == QLatin1String("I"); }

// The rows of one load: what the columns show of each transaction placed, decoded once
// from its record (dates, types and products as indexes into what they show); a cell is
// made when the grid reads it, as the grid's writer would have written it.
class TranRows final : public ctl::grid::RowSource, public ctl::grid::RowSourceFast {
 public:
  // One transaction placed: indexes of its date, type (0 to 5) and product, and its
  // numbers.
  struct Item {
    int32_t id = 0;
    int32_t date = 0, product = 0, cat = 0, acct = 0;
    uint8_t type = 0;
    double units = 0, price = 0, extended = 0;
  };

  // `grd`: the grid whose columns show the rows, their formats set.
  TranRows(const clsRptDef& def, const ctl::GridControl& grd) {
    columns_.resize(static_cast<size_t>(def.m_collColumnDefs.Count()) + 1);
    int k = 0;
    for (const clsRptColDef& c : def.m_collColumnDefs) {
      Column& col = columns_[static_cast<size_t>(++k)];
      col.def = c;
      switch (c.m_nRowID) {
        case trancol::kDate: col.field = Field::kDate; break;
        case trancol::kType: col.field = Field::kType; break;
        case trancol::kUnits: col.field = Field::kUnits; break;
        case trancol::kAmountPerUnit: col.field = Field::kPrice; break;
        case trancol::kExtendedAmount: col.field = Field::kExtended; break;
        case trancol::kNotes: col.field = Field::kNotes; break;
        case trancol::kCategory: col.field = Field::kCategory; break;
        case trancol::kAccount: col.field = Field::kAccount; break;
        default: col.field = IsProductColumn(c.m_nRowID) ? Field::kProduct : Field::kNone;
      }
      shown_[static_cast<size_t>(col.field)] = true;
      if (c.m_bCanBeTotal && IsAmountColumn(c) && NumberOf(col.field))
        sums_.push_back({k, NumberOf(col.field), ShownScaler(ColumnDecimals(grd, k))});
    }
  }

  void Reserve(size_t n) { items_.reserve(n); }

  // `note`: the note shown, when there is one (an empty one shows an empty cell, as
  // none does).
  void Append(const Item& item, const QString* note) {
    if (note && !note->isEmpty() && Shows(Field::kNotes)) notes_.emplace_back(static_cast<uint32_t>(items_.size()), *note);
    items_.push_back(item);
    ranges_[0].Add(item.units), ranges_[1].Add(item.price), ranges_[2].Add(item.extended);
    if (item.id > 0)
      for (ColumnSum& s : sums_) s.Add(item.*s.field);
    Use(dateUsed_, item.date);
    Use(typeUsed_, item.type);
    Use(productUsed_, item.product);
    if (Shows(Field::kCategory)) cats_.Add(item.cat);
    if (Shows(Field::kAccount)) accts_.Add(item.acct);
  }
  uint32_t Items() const { return static_cast<uint32_t>(items_.size()); }

  // Takes the room of the arrays of `old`, the rows of a load before that no grid shows
  // any more: a reload writes pages already made instead of fresh ones.
  void ReuseRoom(TranRows& old) {
    old.items_.clear();
    items_.swap(old.items_);
  }

  // The cells of the dates (stored texts), types (0 to 5), products and ids met, once
  // the rows are all in.
  void Finish(const std::vector<QString>& dates, const std::array<QString, 6>& typeDesc, const ProductCache& products) {
    for (Column& col : columns_) {
      const auto entries = [&](size_t n, auto raw) {
        col.shown.Resize(n);
        for (size_t e = 0; e < n; ++e) SetGridCell(col.shown, e, col.def, raw(e));
      };
      switch (col.field) {
        case Field::kDate: entries(dates.size(), [&](size_t e) { return QVariant(dates[e]); }); break;
        case Field::kType: entries(typeDesc.size(), [&](size_t e) { return QVariant(typeDesc[e]); }); break;
        case Field::kProduct:
          entries(products.Count(),
                  [&](size_t e) { return ProductValue(col.def.m_nRowID, products.Info(static_cast<int>(e))); });
          break;
        case Field::kCategory:
        case Field::kAccount: {
          const std::vector<int32_t>& ids = IdsOf(col.field).inOrder;
          col.shown.Resize(ids.size());
          for (size_t e = 0; e < ids.size(); ++e) SetIdCell(col, col.shown, e, ids[e]);
          break;
        }
        case Field::kNotes: {
          // Entry 0: the empty cell of an item without a note; then each distinct note,
          // unless there are many.
          QHash<QString, uint32_t> seen;
          noteEntry_.clear();
          noteEntry_.reserve(notes_.size());
          for (const auto& [item, text] : notes_) {
            auto it = seen.constFind(text);
            if (it == seen.constEnd()) it = seen.insert(text, static_cast<uint32_t>(seen.size()) + 1);
            noteEntry_.push_back(it.value());
          }
          if (seen.size() > kFewNotes) {
            noteEntry_ = {};
            break;
          }
          col.shown.Resize(static_cast<size_t>(seen.size()) + 1);
          for (auto it = seen.cbegin(); it != seen.cend(); ++it) SetGridCell(col.shown, it.value(), col.def, it.key());
          break;
        }
        default: break;
      }
    }
  }

  // The column of a grid column number; null for the row header (0) and past the last.
  auto ColumnAt(int col) const {
    return col > 0 && static_cast<size_t>(col) < columns_.size() ? &columns_[static_cast<size_t>(col)] : nullptr;
  }

  void Fill(int col, const uint32_t* items, size_t n, ctl::grid::CellColumn& out, size_t at) const override {
    const Column* c = ColumnAt(col);
    const Field field = c ? c->field : Field::kNone;
    switch (field) {
      case Field::kDate: return FillShown(*c, &Item::date, items, n, out, at);
      case Field::kType: return FillShown(*c, &Item::type, items, n, out, at);
      case Field::kProduct: return FillShown(*c, &Item::product, items, n, out, at);
      case Field::kUnits: return FillNumbers(*c, &Item::units, kUnreadable, items, n, out, at);
      case Field::kPrice: return FillNumbers(*c, &Item::price, kUnreadable, items, n, out, at);
      case Field::kExtended: return FillNumbers(*c, &Item::extended, kUncomputed, items, n, out, at);
      case Field::kCategory: return FillIds(*c, &Item::cat, items, n, out, at);
      case Field::kAccount: return FillIds(*c, &Item::acct, items, n, out, at);
      case Field::kNotes:
        for (size_t i = 0; i < n; ++i) {
          if (const QString* note = NoteOf(items[i]))
            SetGridCell(out, at + i, c->def, *note);
          else
            out.SetEmpty(at + i);
        }
        return;
      case Field::kNone:
      case Field::kCount: break;
    }
    for (size_t i = 0; i < n; ++i) out.SetEmpty(at + i);
  }

  int64_t RowData(uint32_t item) const override { return items_[item].id; }

  const RowSourceFast* Fast() const override { return this; }

  EntryIndex Entries(int col, const uint32_t* items, size_t n) const override {
    const Column* at = ColumnAt(col);
    if (!at) return {};
    const Column& c = *at;
    EntryIndex e{&c.shown, std::vector<uint32_t>(n)};
    const auto index = [&](auto Item::*field) {
      for (size_t i = 0; i < n; ++i) e.of[i] = static_cast<uint32_t>(items_[items[i]].*field);
      return std::move(e);
    };
    switch (c.field) {
      case Field::kDate: return index(&Item::date);
      case Field::kType: return index(&Item::type);
      case Field::kProduct: return index(&Item::product);
      case Field::kCategory:
      case Field::kAccount: {
        const DistinctIds& ids = IdsOf(c.field);
        const int32_t Item::*field = c.field == Field::kCategory ? &Item::cat : &Item::acct;
        for (size_t i = 0; i < n; ++i) e.of[i] = ids.Index(items_[items[i]].*field);
        return e;
      }
      case Field::kNotes:
        if (noteEntry_.size() != notes_.size()) return {};
        for (size_t i = 0; i < n; ++i) {
          const size_t k = NoteIndex(items[i]);
          e.of[i] = k < notes_.size() ? noteEntry_[k] : 0;
        }
        return e;
      default: return {};
    }
  }

  std::optional<std::vector<double>> Numbers(int col, const uint32_t* items, size_t n) const override {
    const Column* at = ColumnAt(col);
    if (!at) return std::nullopt;
    const Column& c = *at;
    // Amounts: a zero shows empty; a value not read shows a mark.
    const auto amounts = [&](double Item::*field) -> std::optional<std::vector<double>> {
      if (!IsAmountColumn(c.def)) return std::nullopt;
      std::vector<double> values(n);
      for (size_t i = 0; i < n; ++i) {
        const double v = items_[items[i]].*field;
        if (std::isnan(v)) return std::nullopt;
        values[i] = v == 0 ? std::numeric_limits<double>::quiet_NaN() : v;
      }
      return values;
    };
    switch (c.field) {
      case Field::kUnits: return amounts(&Item::units);
      case Field::kPrice: return amounts(&Item::price);
      case Field::kExtended: return amounts(&Item::extended);
      default: return std::nullopt;
    }
  }

  std::optional<Total> Sum(int col, int decimals) const override {
    for (const ColumnSum& s : sums_)
      if (s.col == col && s.scaler.Decimals() == decimals) return s.total;
    return std::nullopt;
  }

  std::optional<WidthCells> Widths(int col) const override {
    WidthCells w;
    const Column* at = ColumnAt(col);
    if (!at) return w;
    const Column& c = *at;
    ctl::grid::CellColumn& out = w.cells;
    const auto used = [&](const std::vector<bool>& flags) {
      for (size_t e = 0; e < flags.size() && e < c.shown.Size(); ++e)
        if (flags[e]) {
          out.Resize(out.Size() + 1);
          ctl::grid::CopyCell(c.shown, e, out, out.Size() - 1);
        }
    };
    const auto ids = [&](const DistinctIds& ids) {
      out.Resize(ids.inOrder.size());
      for (size_t i = 0; i < ids.inOrder.size(); ++i) SetGridCell(out, i, c.def, ids.inOrder[i]);
    };
    switch (c.field) {
      case Field::kDate: used(dateUsed_); break;
      case Field::kType: used(typeUsed_); break;
      case Field::kProduct: used(productUsed_); break;
      case Field::kUnits:
      case Field::kPrice:
      case Field::kExtended: return Extremes(c);
      case Field::kCategory: ids(cats_); break;
      case Field::kAccount: ids(accts_); break;
      case Field::kNotes:
        // The distinct notes' cells, when Finish made them.
        if (noteEntry_.size() == notes_.size()) return WidthCells{c.shown, false};
        out.Resize(notes_.size());
        for (size_t i = 0; i < notes_.size(); ++i) SetGridCell(out, i, c.def, notes_[i].second);
        break;
      case Field::kNone:
      case Field::kCount: break;
    }
    return w;
  }

 private:
  enum class Field : uint8_t { kNone, kDate, kType, kProduct, kUnits, kPrice, kExtended, kNotes, kCategory, kAccount, kCount };
  struct Column {
    clsRptColDef def;
    Field field = Field::kNone;
    ctl::grid::CellColumn shown;  // date, type, product and id columns: the cell of each
  };

  // The ids of a column, each once, first seen first, and the place of each among them.
  struct DistinctIds {
    // Ids are small numbers mostly: those below 2^16 are found in a table.
    static constexpr int32_t kDense = int32_t{1} << 16;
    static constexpr uint32_t kAbsent = ~uint32_t{0};
    std::vector<uint32_t> dense;
    std::unordered_map<int32_t, uint32_t> others;
    std::vector<int32_t> inOrder;

    void Add(int32_t v) {
      const auto place = static_cast<uint32_t>(inOrder.size());
      if (v >= 0 && v < kDense) {
        if (dense.empty()) dense.resize(kDense, kAbsent);
        if (dense[static_cast<size_t>(v)] == kAbsent) dense[static_cast<size_t>(v)] = place, inOrder.push_back(v);
      } else if (others.try_emplace(v, place).second) {
        inOrder.push_back(v);
      }
    }
    // The place of an id added.
    uint32_t Index(int32_t v) const {
      return v >= 0 && v < kDense ? dense[static_cast<size_t>(v)] : others.at(v);
    }
  };

  // The number field an item holds for a field shown; null for one of another kind.
  static double Item::*NumberOf(Field f) {
    switch (f) {
      case Field::kUnits: return &Item::units;
      case Field::kPrice: return &Item::price;
      case Field::kExtended: return &Item::extended;
      default: return nullptr;
    }
  }
  // The smallest and the largest number of a field other than an exact zero, as the
  // rows are placed; `nan`: a value is not a number.
  struct Range {
    double lo = 0, hi = 0;
    bool any = false, nan = false;
    void Add(double v) {
      if (std::isnan(v)) nan = true;
      if (v == 0 || std::isnan(v)) return;
      if (!any || v < lo) lo = v;
      if (!any || v > hi) hi = v;
      any = true;
    }
  };
  // The total of a totalled number column, as the rows are placed: a value not a number
  // shows text.
  struct ColumnSum {
    int col;
    double Item::*field;
    ShownScaler scaler;
    Total total{};
    void Add(double v) {
      int64_t scaled = 0;
      if (std::isnan(v))
        total.text = true;
      else if (v != 0 && scaler.Scaled(v, scaled))
        total.scaled += scaled;
    }
  };

  bool Shows(Field f) const { return shown_[static_cast<size_t>(f)]; }
  const DistinctIds& IdsOf(Field f) const { return f == Field::kCategory ? cats_ : accts_; }
  static void Use(std::vector<bool>& flags, int index) {
    const size_t at = static_cast<size_t>(index);
    if (at >= flags.size()) flags.resize(at + 1);
    flags[at] = true;
  }

  // Cells of an index into the column's shown cells: the first cell of each written
  // from them, the others sharing its stored copy.
  template <class Index>
  void FillShown(const Column& c, Index Item::*field, const uint32_t* items, size_t n, ctl::grid::CellColumn& out,
                 size_t at) const {
    constexpr size_t kNone = ~size_t{0};
    std::vector<size_t> first(n < 64 ? 0 : c.shown.Size(), kNone);
    for (size_t i = 0; i < n; ++i) {
      const size_t e = static_cast<size_t>(items_[items[i]].*field);
      if (first.empty()) {
        ctl::grid::CopyCell(c.shown, e, out, at + i);
      } else if (first[e] == kNone) {
        ctl::grid::CopyCell(c.shown, e, out, at + i);
        first[e] = at + i;
      } else {
        out.CopyCell(first[e], at + i);
      }
    }
  }
  // Each item's value of `field`, written by put(cell, value).
  template <class Value, class Put>
  void FillValues(Value Item::*field, const uint32_t* items, size_t n, size_t at, const Put& put) const {
    for (size_t i = 0; i < n; ++i) put(at + i, items_[items[i]].*field);
  }
  // A value that cannot be read or worked out (NaN) shows `mark`.
  void FillNumbers(const Column& c, double Item::*field, const char* mark, const uint32_t* items, size_t n,
                   ctl::grid::CellColumn& out, size_t at) const {
    const bool amount = IsAmountColumn(c.def);
    FillValues(field, items, n, at, [&](size_t cell, double v) {
      if (std::isnan(v))
        out.SetText(cell, QString(QLatin1String(mark)));
      else if (!amount)
        SetGridCell(out, cell, c.def, v);
      else if (v == 0)
        out.SetEmpty(cell);
      else
        out.SetDouble(cell, v);
    });
  }
  void FillIds(const Column& c, int32_t Item::*field, const uint32_t* items, size_t n, ctl::grid::CellColumn& out,
               size_t at) const {
    FillValues(field, items, n, at, [&](size_t cell, int32_t v) { SetIdCell(c, out, cell, v); });
  }
  static void SetIdCell(const Column& c, ctl::grid::CellColumn& out, size_t cell, int32_t v) {
    if (IsIntegerColumn(c.def))
      out.SetInt(cell, v == -1 ? 0 : v);
    else
      SetGridCell(out, cell, c.def, v);
  }
  // The smallest and the largest number shown (an exact zero shows none); nothing when a
  // value is not a number.
  std::optional<WidthCells> Extremes(const Column& c) const {
    if (!IsAmountColumn(c.def)) return std::nullopt;
    const Range& r = ranges_[static_cast<size_t>(c.field) - static_cast<size_t>(Field::kUnits)];
    if (r.nan) return std::nullopt;
    WidthCells w;
    w.cells.Resize(r.any ? 2 : 0);
    if (r.any) w.cells.SetDouble(0, r.lo), w.cells.SetDouble(1, r.hi);
    w.extremes = true;
    return w;
  }
  // The place of `item`'s note in notes_, or notes_.size() when it has none.
  size_t NoteIndex(uint32_t item) const {
    auto it = std::lower_bound(notes_.begin(), notes_.end(), item,
                               [](const std::pair<uint32_t, QString>& n, uint32_t i) { return n.first < i; });
    return it != notes_.end() && it->first == item ? static_cast<size_t>(it - notes_.begin()) : notes_.size();
  }
  const QString* NoteOf(uint32_t item) const {
    const size_t k = NoteIndex(item);
    return k < notes_.size() ? &notes_[k].second : nullptr;
  }

  std::vector<Column> columns_;  // by grid column; column 0 shows nothing
  std::array<bool, static_cast<size_t>(Field::kCount)> shown_{};
  ctl::grid::BigVector<Item> items_;
  std::vector<std::pair<uint32_t, QString>> notes_;  // by item
  // Sorting by notes: more distinct notes than this sort as cells.
  static constexpr qsizetype kFewNotes = qsizetype{1} << 16;
  std::vector<uint32_t> noteEntry_;  // per note, its entry among the column's cells
  std::vector<bool> dateUsed_, typeUsed_, productUsed_;
  DistinctIds cats_, accts_;
  std::array<Range, 3> ranges_{};  // units, price, extended
  std::vector<ColumnSum> sums_;
};

struct MissingProduct {
  int32_t tranId;
  QString prodId;  // as stored
};

// What a row shows of its transaction, decoded from the record (in any thread): the
// error the decoding raised is raised again when the row is placed. Units or a price
// that cannot be read are NaN, and so is the extended amount of either.
struct TranRaw {
  enum class Note : uint8_t { kNone, kRead, kUnreadable };
  bool present = false;  // a chunk's place: a record decoded there
  Note note = Note::kNone;
  int32_t id = 0, prodId = 0, type = 0, cat = 0, acct = 0;
  QString prodIdText;  // a stored product id that is no whole number, which names no product
  uint64_t dateKey = 0;
  double units = 0, price = 0, extended = 0;
  QString noteText;  // Note::kRead: as the cell shows it
  std::exception_ptr error;
};

// One load or reload: the tables, their fields, the cell writer and what was skipped.
class TranPlacer {
 public:
  TranPlacer(ctl::GridControl& grd, const clsRptDef& def, const store::ReportTables& tables,
             const store::TranView& tran)
      : grd_(grd), def_(def), t_(tran), products_(tables, def),
        writer_(grd) {
    for (int32_t t = 0; t <= 5; ++t) typeDesc_[static_cast<size_t>(t)] = gDB().GetTranTypeDesc(t);
    int k = 0;
    for (const clsRptColDef& c : def.m_collColumnDefs) {
      ++k;
      if (c.m_nRowID == trancol::kExtendedAmount && !withExtended_) extendedDecimals_ = ColumnDecimals(grd, k);
      withNotes_ = withNotes_ || c.m_nRowID == trancol::kNotes;
      withNumbers_ = withNumbers_ || (c.m_nRowID >= trancol::kUnits && c.m_nRowID <= trancol::kExtendedAmount);
      withExtended_ = withExtended_ || c.m_nRowID == trancol::kExtendedAmount;
      withUnits_ = withUnits_ || c.m_nRowID == trancol::kUnits || c.m_nRowID == trancol::kExtendedAmount;
      withPrice_ = withPrice_ || c.m_nRowID == trancol::kAmountPerUnit || c.m_nRowID == trancol::kExtendedAmount;
      withDate_ = withDate_ || c.m_nRowID == trancol::kDate;
    }
    const clsTranSelCriteria& crit = def.m_udTranSelCriteria;
    if (crit.m_DtRange > 0) {
      dateBegin_ = crit.dbDateBegin();
      dateEnd_ = crit.dbDateEnd();
    }
  }

  // Places the rows of a load in `rows` instead of the grid.
  void PlaceIn(TranRows* rows) { rows_ = rows; }

  // Tests and places the current record; `row` below 1 appends one.
  void Display(int& row, bool ignoreCriteria) {
    TranRaw raw;
    Decode(t_, &raw);
    Place(raw, row, ignoreCriteria);
  }

  // The row's fields, numbers and note, from the current record (TranView) or a record's
  // bytes (TranRecord, any thread): reads nothing of the placer's state that changes.
  template <class Row>
  void Decode(const Row& t, TranRaw* raw) const {
    raw->present = true;
    raw->id = t.Id();
    raw->prodId = t.ProdId();
    if (!t.ProdIdReadable()) raw->prodIdText = t.ProdIdText();
    raw->type = t.Type();
    raw->dateKey = t.DateKey();
    raw->cat = t.CatId();
    raw->acct = t.ShipMethod();
    try {
      if (withNumbers_) {
        if (withExtended_) {
          rt::Currency units, price;
          raw->units = t.Units(&units);
          raw->price = t.UnitPrice(&price);
          raw->extended = rt::ShownProduct(units, price, extendedDecimals_);
        } else {
          raw->units = t.Units();
          raw->price = t.UnitPrice();
        }
        // A value that cannot be read is NaN, and so is a product of it.
        if (std::isnan(raw->units) || std::isnan(raw->price)) raw->extended = std::numeric_limits<double>::quiet_NaN();
      }
      if (withNotes_ && t.HasNotes()) {
        QString note;
        raw->note = ReadNote(t, &note) ? TranRaw::Note::kRead : TranRaw::Note::kUnreadable;
        if (raw->note == TranRaw::Note::kRead) raw->noteText = GridNotes::Cut(note);
      }
    } catch (...) {
      raw->error = std::current_exception();
    }
  }

  // Tests and places a decoded row, as Display does.
  void Place(const TranRaw& raw, int& row, bool ignoreCriteria) {
    const int32_t tranId = raw.id;
    const int32_t prodId = raw.prodId;
    const int32_t type = raw.type;
    DateInfo& dateInfo = DateOf(raw.dateKey);
    const QString& date = dateInfo.text;
    if (!ignoreCriteria && !Passes(raw, date)) return;
    const bool named = raw.prodIdText.isEmpty();
    const int p = named ? products_.Find(prodId) : -1;
    if (p < 0) {
      missing_.push_back({tranId, named ? QString::number(prodId) : raw.prodIdText});
      return;
    }
    if (raw.error) std::rethrow_exception(raw.error);
    const bool noted = raw.note != TranRaw::Note::kNone;
    QString note;
    if (noted) note = raw.note == TranRaw::Note::kRead ? raw.noteText : notes_.Unreadable();
    // The stored values shown that cannot be read, by name.
    const auto name = [&](const char* field) {
      notes_.UnreadableField(QStringLiteral("Transaction Id: %1").arg(tranId), field);
    };
    if (withUnits_ && std::isnan(raw.units)) name("UNITS");
    if (withPrice_ && std::isnan(raw.price)) name("UNITPRC");
    if (withDate_ && dateInfo.unreadable) name("TRANDATE");
    if (rows_) {
      TranRows::Item f;
      f.id = tranId;
      f.date = static_cast<int32_t>(&dateInfo - dates_.data());
      f.type = static_cast<uint8_t>(type >= 1 && type <= 5 ? type : 0);
      f.product = p;
      f.cat = raw.cat;
      f.acct = raw.acct;
      f.units = raw.units;
      f.price = raw.price;
      f.extended = raw.extended;
      rows_->Append(f, noted ? &note : nullptr);
      return;
    }
    const bool appended = row < 1;  // a new row's cells are empty
    if (appended) row = writer_.AppendRow();
    grd_.setRowData(row, tranId);
    const ProductInfo& info = products_.Info(p);
    int k = 0;
    for (const clsRptColDef& c : def_.m_collColumnDefs) {
      ++k;
      auto value = [&] { return Value(c.m_nRowID, info, raw, note, date); };
      // Values that repeat are stored once: by date, type or product.
      switch (const int32_t id = c.m_nRowID) {
        case trancol::kDate: writer_.SetShared(row, k, c, dateInfo.cell, value); break;
        case trancol::kType:
          if (type >= 0 && type <= 5)
            writer_.SetShared(row, k, c, typeCell_[static_cast<size_t>(type)], value);
          else
            writer_.Set(row, k, c, value());
          break;
        case trancol::kUnits: SetFigure(row, k, c, raw.units, true); break;
        case trancol::kAmountPerUnit: SetFigure(row, k, c, raw.price, true); break;
        case trancol::kExtendedAmount: SetFigure(row, k, c, raw.extended, false); break;
        case trancol::kNotes:
          // Most transactions have no note: an empty cell, without building a value.
          if (noted)
            writer_.SetText(row, k, c, note);
          else if (!appended)
            grd_.setTextMatrix(row, k, QString());
          break;
        case trancol::kCategory: writer_.SetInteger(row, k, c, raw.cat); break;
        case trancol::kAccount: writer_.SetInteger(row, k, c, raw.acct); break;
        default:
          if (IsProductColumn(id))
            writer_.SetShared(row, k, c, products_.Cell(p, k), value);
          else
            writer_.Set(row, k, c, value());
      }
    }
  }

  // The grid keeps exactly the rows placed; rows placed in a TranRows become the grid's.
  void Finish(const std::shared_ptr<TranRows>& rows) {
    writer_.Finish();
    if (!rows) return;
    std::vector<QString> dates;
    dates.reserve(dates_.size());
    for (const DateInfo& d : dates_) dates.push_back(d.text);
    rows->Finish(dates, typeDesc_, products_);
    grd_.setRowSource(rows, rows->Items());
  }

  // One message for the notes and fields that could not be read.
  void ReportUnreadable() const { notes_.ReportUnreadable(QStringLiteral("transactions"), gDB().TranTable()); }

  // One message for every transaction left out for its missing product.
  void ReportMissing() const {
    if (missing_.empty()) return;
    auto line = [](const MissingProduct& m) {
      return QStringLiteral("Transaction Id: %1 has an invalid Product Id: %2").arg(m.tranId).arg(m.prodId);
    };
    QString text;
    if (missing_.size() == 1) {
      text = line(missing_.front()) + QStringLiteral(" . Omitting this transaction from display.");
    } else {
      text = QStringLiteral("%1 transactions have an invalid Product Id. Omitting these transactions from display.")
                 .arg(missing_.size());
      for (size_t i = 0; i < missing_.size() && i < kMissingListed; ++i) text += gSystem().CRLF() + line(missing_[i]);
      if (missing_.size() > kMissingListed) text += gSystem().CRLF() + QStringLiteral("...");
    }
    ui::MsgBox(text, ui::vbOKOnly);
  }

 private:
  struct DateInfo {
    QString text;          // trimmed
    ctl::SharedCell cell;  // the cell that first showed it
    bool unreadable;       // stored, but no date
  };
  DateInfo& DateOf(uint64_t key) {
    // Rows stored one after another mostly share their date.
    if (lastDate_ >= 0 && key == lastDateKey_) return dates_[static_cast<size_t>(lastDate_)];
    bool added = false;
    int& index = dateIndex_.Find(key, DayNumber(key), &added);
    if (added) {
      index = static_cast<int>(dates_.size());
      const QString text = store::TranView::DateText(key);
      dates_.push_back({text, {}, !text.isEmpty() && writer_.DateText(text).isEmpty()});
    }
    lastDateKey_ = key;
    lastDate_ = index;
    return dates_[static_cast<size_t>(index)];
  }

  // A number, or the mark of one that cannot be read (NaN; `stored`: a field, else
  // worked out of fields).
  void SetFigure(int row, int k, const clsRptColDef& c, double v, bool stored) {
    if (!std::isnan(v))
      writer_.SetNumber(row, k, c, v);
    else if (stored)
      writer_.SetUnreadable(row, k);
    else
      writer_.SetUncomputed(row, k);
  }

  static bool ReadNote(const store::TranView& t, QString* note) {
    if (!t.NotesReadable()) return false;
    *note = t.Notes();
    return true;
  }
  static bool ReadNote(const store::TranRecord& t, QString* note) { return t.Notes(note); }

  bool Passes(const TranRaw& raw, const QString& date) const {
    const clsTranSelCriteria& crit = def_.m_udTranSelCriteria;
    if (crit.m_nProductID > 0 && crit.m_nProductID != raw.prodId) return false;
    if (crit.m_udTranType > 0 && crit.m_udTranType != raw.type) return false;
    if (crit.m_nTranCatID > 0 && crit.m_nTranCatID != raw.cat) return false;
    if (crit.m_nTranAcctID > 0 && crit.m_nTranAcctID != raw.acct) return false;
    if (crit.m_DtRange > 0 && (date < dateBegin_ || date > dateEnd_)) return false;
    return true;
  }

  QVariant Value(int32_t colId, const ProductInfo& p, const TranRaw& raw, const QString& note,
                 const QString& date) const {
    const int32_t type = raw.type;
    switch (colId) {
      case trancol::kDate: return date;
      case trancol::kType: return type >= 1 && type <= 5 ? typeDesc_[static_cast<size_t>(type)] : typeDesc_[0];
      case trancol::kUnits: return raw.units;
      case trancol::kAmountPerUnit: return raw.price;
      case trancol::kExtendedAmount: return raw.extended;
      case trancol::kNotes: return note;
      case trancol::kCategory: return raw.cat;
      case trancol::kAccount: return raw.acct;
      default: return ProductValue(colId, p);
    }
  }

  ctl::GridControl& grd_;
  const clsRptDef& def_;
  const store::TranView& t_;
  ProductCache products_;
  GridCellWriter writer_;
  std::array<QString, 6> typeDesc_;  // [0]: "Unknown"
  bool withNotes_ = false;
  bool withNumbers_ = false;  // units and price are read for each row
  bool withExtended_ = false;
  int extendedDecimals_ = 0;  // the places the extended amount's column shows
  // Fields named when they cannot be read: shown, units and price also behind the extended amount.
  bool withUnits_ = false, withPrice_ = false, withDate_ = false;
  QString dateBegin_, dateEnd_;
  std::vector<MissingProduct> missing_;
  GridNotes notes_;
  TranRows* rows_ = nullptr;
  KeyIndex<uint64_t> dateIndex_;
  std::vector<DateInfo> dates_;
  uint64_t lastDateKey_ = 0;
  int lastDate_ = -1;  // the date of lastDateKey_, -1 before the first
  std::array<ctl::SharedCell, 6> typeCell_{};  // per type: the cell that first showed its text
};

// Places the rows of one walk: a product's or a type's along its tag, or every row in
// record order (the criteria test each row either way).
void WalkTranRows(TranGridWalk walk, const clsTranSelCriteria& crit, store::TranScan& scan, TranPlacer& placer,
                  GridLoad& load) {
  // One row placed as the load goes on; false once it is cancelled. The first row
  // that cannot be placed is told, once for the load; the others are placed.
  bool told = false;
  const auto placed = [&](const auto& place) {
    try {
      int row = -1;
      place(row);
    } catch (...) {
      if (!std::exchange(told, true)) {
        rt::TrapError();
        gSystem().ShowError(QStringLiteral("DisplayTranRecord"));
      }
    }
    return load.Continue();
  };
  // Every transaction is read in record order (the grid is sorted afterwards, and the
  // index would add a lock per row), decoded by several threads a chunk at a time and
  // placed in order here; a product's or a type's through its tag.
  if (walk == TranGridWalk::kAll) {
    std::vector<TranRaw> chunk(kChunkRows);
    scan.AllInChunks(
        kChunkRows,
        [&](size_t i, const store::TranRecord& r) {
          chunk[i] = TranRaw();  // nothing left of a chunk that could not be read
          placer.Decode(r, &chunk[i]);
        },
        [&](size_t n) {
          for (size_t i = 0; i < n; ++i) {
            TranRaw& raw = chunk[i];
            if (!std::exchange(raw.present, false)) continue;
            if (!placed([&](int& row) { placer.Place(raw, row, false); })) return false;
          }
          return true;
        });
    return;
  }
  const bool first =
      walk == TranGridWalk::kOfProduct ? scan.OfProduct(crit.m_nProductID) : scan.OfType(crit.m_udTranType);
  for (bool more = first; more; more = scan.Next()) {
    if (!placed([&](int& row) { placer.Display(row, false); })) break;
  }
}

// The rows each grid was last loaded with, while it shows them.
std::unordered_map<const ctl::GridControl*, std::weak_ptr<TranRows>>& LoadedRows() {
  static std::unordered_map<const ctl::GridControl*, std::weak_ptr<TranRows>> loaded;
  return loaded;
}

// `before`: the rows of the grid's load before, let go of by now. A walk along a tag
// that turns out damaged is told once, and every row is walked in record order instead.
void LoadTranGridRowsHelper(ctl::GridControl& grd, const clsRptDef& def, GridLoad& load,
                            const store::ReportTables& tables, std::shared_ptr<TranRows> before) {
  try {
    const clsTranSelCriteria& crit = def.m_udTranSelCriteria;
    TranGridWalk walk = TranGridWalkFor(crit.m_nProductID, crit.m_udTranType);
    // Without a filter every row is shown: room for them all at once.
    const bool unfiltered =
        walk == TranGridWalk::kAll && crit.m_nTranCatID <= 0 && crit.m_nTranAcctID <= 0 && crit.m_DtRange <= 0;
    store::TranScan scan = tables.ScanTransactions();
    for (;;) {
      TranPlacer placer(grd, def, tables, scan.row());
      auto rows = std::make_shared<TranRows>(def, grd);
      if (before.use_count() == 1) rows->ReuseRoom(*before);
      before.reset();
      placer.PlaceIn(rows.get());
      if (unfiltered) rows->Reserve(static_cast<size_t>(std::max(0L, scan.RecordCount())));
      try {
        WalkTranRows(walk, crit, scan, placer, load);
      } catch (const rt::VbError& e) {
        if (walk == TranGridWalk::kAll || !store::IsIndexDamage(e.number())) throw;
        rt::TrapError();
        gSystem().ShowError(QStringLiteral("LoadTranGridRowsHelper"));
        walk = TranGridWalk::kAll;
        continue;
      }
      if (load.grid() == nullptr) return;
      placer.Finish(rows);
      std::erase_if(LoadedRows(), [](const auto& loaded) { return loaded.second.expired(); });
      LoadedRows()[&grd] = rows;
      placer.ReportMissing();
      placer.ReportUnreadable();
      return;
    }
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("LoadTranGridRowsHelper"));
  }
}

}  // namespace

TranGridWalk TranGridWalkFor(int32_t nProductID, int32_t udTranType) {
  if (nProductID > 0) return TranGridWalk::kOfProduct;
  if (udTranType > 0) return TranGridWalk::kOfType;
  return TranGridWalk::kAll;
}

bool LoadTranGrid(ctl::GridControl& grd, clsRptDef& RptDef, int32_t nSelRowID) {
  bool opened = true;
  std::shared_ptr<TranRows> before = LoadedRows()[&grd].lock();
  LoadReportGrid(
      grd, RptDef, nSelRowID,
      [&](GridLoad& load) {
        opened = WithReportTables(
            [&](const store::ReportTables& tables) { LoadTranGridRowsHelper(grd, RptDef, load, tables, std::move(before)); });
      },
      QStringLiteral("LoadTranGrid"));
  return opened;
}

void ReloadTranRow(ctl::GridControl& grd, clsRptDef& RptDef, int32_t nRow, int32_t nTranID) {
  WithReportTables([&](const store::ReportTables& tables) {
    try {
      store::TranScan scan = tables.ScanTransactions();
      if (!scan.Find(nTranID)) return;
      TranPlacer placer(grd, RptDef, tables, scan.row());
      int row = nRow;
      placer.Display(row, true);
      placer.ReportMissing();
      placer.ReportUnreadable();
    } catch (...) {
      rt::TrapError();
      gSystem().ShowError(QStringLiteral("ReloadTranRow"));
    }
  });
}

}  // namespace reports
