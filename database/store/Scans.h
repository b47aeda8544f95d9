#pragma once
// Scans of the products and transactions tables for the grids that list them. A scan walks
// the caller's open table and leaves it on the current record; the scan's view reads
// that record field by field (fields looked up once), so a
// caller converts only what it shows and nothing is built per row. A scan selects the
// tags it needs on the table. Engine codes are recorded on the session; errors throw
// (rt::VbError, number = the code).
//
// Whole numbers are the low 32 bits of the stored number; a product's amounts are
// currency, a transaction's the stored number as a double (the grids show them as
// numbers) or as currency.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "database/store/Codes.h"
#include "database/store/Fields.h"
#include "database/store/RowScan.h"
#include "database/store/Session.h"

namespace store {

// What a report row shows of a product besides its figures (the report fillers' rows
// build on it); texts trimmed.
struct ProductLabels {
  QString name, partNo;
  int32_t location = 0, group = 0, manuf = 0, vendor = 0;
  std::array<QString, 4> custom;
};

// A view of the products table's current record for scans: each field read when
// asked, nothing copied per row; texts trimmed.
class ProductView {
 public:
  explicit ProductView(DATA4* prod) : f_(prod) {}
  bool Hidden() const { return f_.Hidden(); }
  int32_t Id() const;
  QString Name() const;
  QString PartNo() const;
  QString LeadTime() const;
  QString Custom(size_t i) const;  // custom1 to custom4: i 0 to 3
  int32_t Location() const;
  int32_t Group() const;
  int32_t Manuf() const;
  int32_t Vendor() const;
  // The amounts as currency, read from their stored text; nothing when it is no number.
  std::optional<rt::Currency> ReorderLevel() const { return Amount(f_.reordlev); }
  std::optional<rt::Currency> ReorderQty() const { return Amount(f_.reordqty); }
  std::optional<rt::Currency> StdCost() const { return Amount(f_.stdcost); }
  std::optional<rt::Currency> StdPrice() const { return Amount(f_.stdprice); }
  bool HasNotes() const { return HasMemo(f_.notes); }
  bool NotesReadable() const { return MemoReadable(f_.notes); }
  QString Notes() const;  // trimmed

 private:
  ProductFields f_;
};

// The products of the caller's open table.
class ProductScan {
 public:
  ProductScan(Session session, DATA4* prod);
  const ProductView& row() const { return row_; }
  // The first, then the next visible product in part-number or name order (SearchType);
  // false after the last.
  bool FirstVisible(SearchType order);
  bool NextVisible();
  // Makes the product of the id, hidden or not, the current record; false when there
  // is none.
  bool Find(int32_t id);
  // The records of the table, deleted and hidden ones included, as its header says now.
  long RecordCount() const { return scan_.RecordCount(); }

 private:
  bool SkipHidden(bool on);
  RowScan scan_;
  ProductView row_;
};

// A transaction's stored bytes, as d4record or d4readRecords give them: its fields
// read from those bytes alone, so that several threads may read the records a pass read.
class TranRecord {
 public:
  TranRecord(const TranFields& f, const char* record) : f_(f), rec_(record) {}
  bool Deleted() const { return rec_[0] == '*'; }
  int32_t Id() const;
  int32_t ProdId() const;
  // False when the stored product id is not a whole number (a blank one reads as 0);
  // the stored text, trimmed.
  bool ProdIdReadable() const;
  QString ProdIdText() const;
  int32_t Type() const;
  int32_t CatId() const;
  int32_t ShipMethod() const;
  double Units() const;
  double UnitPrice() const;
  // The same, with the amount as currency in `amount`: the text read once. NaN (and 0)
  // when the stored text is no number.
  double Units(rt::Currency* amount) const { return NumberAndAmountIn(f_.units, rec_, amount); }
  double UnitPrice(rt::Currency* amount) const { return NumberAndAmountIn(f_.unitprc, rec_, amount); }
  // The stored date's bytes (8 in a date field) as one number: equal dates, equal keys.
  uint64_t DateKey() const;
  bool HasNotes() const { return HasMemoIn(f_.notes, rec_); }
  // The note, trimmed, read by the system's read alone; false when it cannot be read.
  bool Notes(QString* note) const;

 private:
  const TranFields& f_;
  const char* rec_;
};

// The current record of the transactions table.
class TranView {
 public:
  explicit TranView(DATA4* tran) : tb_(tran), f_(tran) {}
  int32_t Id() const { return Record().Id(); }
  int32_t ProdId() const { return Record().ProdId(); }
  bool ProdIdReadable() const { return Record().ProdIdReadable(); }
  QString ProdIdText() const { return Record().ProdIdText(); }
  int32_t Type() const { return Record().Type(); }
  int32_t CatId() const { return Record().CatId(); }
  int32_t ShipMethod() const { return Record().ShipMethod(); }
  double Units() const { return Record().Units(); }
  double UnitPrice() const { return Record().UnitPrice(); }
  double Units(rt::Currency* amount) const { return Record().Units(amount); }
  double UnitPrice(rt::Currency* amount) const { return Record().UnitPrice(amount); }
  // The amounts as currency, read from their stored text; nothing when it is no number.
  std::optional<rt::Currency> UnitsAmount() const { return Amount(f_.units); }
  std::optional<rt::Currency> UnitPriceAmount() const { return Amount(f_.unitprc); }
  bool HasNotes() const { return HasMemo(f_.notes); }
  bool NotesReadable() const { return MemoReadable(f_.notes); }
  QString Notes() const;  // trimmed
  QString Date() const;   // the stored date, trimmed
  uint64_t DateKey() const { return Record().DateKey(); }
  // The stored date of a key, trimmed ("" for a blank date).
  static QString DateText(uint64_t key);

 private:
  friend class TranScan;
  TranRecord Record() const;
  DATA4* tb_;
  TranFields f_;
};

// The transactions of the caller's open table.
class TranScan {
 public:
  TranScan(Session session, DATA4* tran);
  const TranView& row() const { return row_; }
  // The walks of a report: the first, then (Next) the next row of one product or of
  // one type, in the order of its tag; or every row in record order, deleted rows left
  // out (as the tags leave them out). False after the last. The walk of every row reads
  // the table in blocks (d4readAhead) until the scan ends or starts another walk: each
  // row as stored when its block was read.
  bool OfProduct(int32_t prodId);
  bool OfType(int32_t type);
  bool All();
  // The whole walk of All() in one call, the rows counted when it starts but the last
  // read a chunk at a time by several threads at once: for each chunk of up to `chunk`
  // records, decode(i, row) runs from any thread for each undeleted record of it (i: its
  // place in the chunk), then place(n) in the caller for the n records of the chunk.
  // The rest of the walk (from the last row counted, records appended since included;
  // from the first record of a chunk that cannot be read) goes one row at a time:
  // decode(0, row), then place(1), both in the caller. False from place ends the walk.
  void AllInChunks(size_t chunk, const std::function<void(size_t, const TranRecord&)>& decode,
                   const std::function<bool(size_t)>& place);
  // The numeric tags of the rows of one product or one type.
  enum class ByNumber { kProduct, kType };
  // The first, then the next row whose number on the tag equals `value`, in tag order.
  // False after the last.
  bool FirstWithNumber(ByNumber tag, int32_t value);
  bool Next();
  // Makes the transaction of the id the current record; false when there is none.
  bool Find(int32_t id);
  // The records of the table, deleted ones included, as its header says now.
  long RecordCount() const { return scan_.RecordCount(); }

 private:
  static constexpr size_t kRecordsPerRange = 4096;  // at least, per thread and chunk
  static constexpr size_t kReadBytes = 64u << 10;    // read at once
  bool Matches(bool on) const { return on && (number_ == nullptr || Long32(number_) == value_); }
  RowScan scan_;
  TranView row_;
  FIELD4* number_ = nullptr;  // a walk by number: the tag's field and the value it holds
  int32_t value_ = 0;
};

}  // namespace store
