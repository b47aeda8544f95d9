/*
 * Reads product and transaction rows. ProductView and TranView read the fields of a table's
 * current record. TranRecord reads the same transaction fields out of a raw record buffer, either
 * the current record or one of a block read in bulk. ProductScan and TranScan drive a RowScan.
 * ProductScan passes over hidden rows after each step. TranScan can start a numeric-tag walk
 * checked through Matches, and can read the whole table in parallel chunks, giving each row to
 * `decode` and each finished batch count to `place`.
 */
#include "database/store/Scans.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "database/store/Seek.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Parallel.h"
#include "platform/xbase/Engine.h"

namespace store {

namespace {
// The low 32 bits of a whole number field.
int32_t Low32(FIELD4* f) { return static_cast<int32_t>(f4long(f)); }
}  // namespace

int32_t ProductView::Id() const { return Low32(f_.rowid); }
int32_t ProductView::Location() const { return Low32(f_.location); }
int32_t ProductView::Group() const { return Low32(f_.groupid); }
int32_t ProductView::Manuf() const { return Low32(f_.manuf); }
int32_t ProductView::Vendor() const { return Low32(f_.vendor); }
QString ProductView::Name() const { return TrimmedText(f_.prodname); }
QString ProductView::PartNo() const { return TrimmedText(f_.partno); }
QString ProductView::LeadTime() const { return TrimmedText(f_.leadtime); }
QString ProductView::Custom(size_t i) const { return TrimmedText(f_.custom.at(i)); }
QString ProductView::Notes() const { return Memo(f_.notes).trimmed(); }

ProductScan::ProductScan(Session session, DATA4* prod) : scan_(std::move(session), prod), row_(prod) {}

bool ProductScan::FirstVisible(SearchType order) {
  // The order picks the tag: partno for kPartNo, prodname for any other order.
  return SkipHidden(scan_.First(order == SearchType::kPartNo ? "partno" : "prodname"));
}

bool ProductScan::NextVisible() { return SkipHidden(scan_.Next()); }

bool ProductScan::SkipHidden(bool on) {
  while (on && row_.Hidden()) on = scan_.Next();
  return on;
}

bool ProductScan::Find(int32_t id) { return scan_.Find("rowid", id); }

int32_t TranRecord::Id() const { return static_cast<int32_t>(f4longIn(f_.rowid, rec_)); }
int32_t TranRecord::ProdId() const { return static_cast<int32_t>(f4longIn(f_.prodid, rec_)); }
bool TranRecord::ProdIdReadable() const {
  // A field is readable when it is blank, or holds optional spaces, an optional minus, at least
  // one digit, and then only spaces. " -12 " passes; "-", "1 2" and "12a" do not.
  const char* p = f4ptrIn(f_.prodid, rec_);
  const size_t len = static_cast<size_t>(f4len_v(f_.prodid));
  size_t i = 0;
  while (i < len && p[i] == ' ') ++i;
  if (i == len) return true;
  if (p[i] == '-') ++i;
  const size_t digits = i;
  while (i < len && p[i] >= '0' && p[i] <= '9') ++i;
  if (i == digits) return false;
  while (i < len && p[i] == ' ') ++i;
  return i == len;
}

QString TranRecord::ProdIdText() const {
  // The raw field bytes are decoded as code page 1252 and then trimmed.
  return rt::FromCp1252(std::string_view(f4ptrIn(f_.prodid, rec_), static_cast<size_t>(f4len_v(f_.prodid)))).trimmed();
}

int32_t TranRecord::Type() const { return static_cast<int32_t>(f4longIn(f_.trantype, rec_)); }
int32_t TranRecord::CatId() const { return static_cast<int32_t>(f4longIn(f_.catid, rec_)); }
int32_t TranRecord::ShipMethod() const { return static_cast<int32_t>(f4longIn(f_.shipmethod, rec_)); }

uint64_t TranRecord::DateKey() const {
  uint64_t key = 0;
  // Up to 8 raw bytes of the date field are copied into the key. A shorter field leaves the high
  // bytes zero, so equal stored dates give equal keys.
  std::memcpy(&key, f4ptrIn(f_.trandate, rec_), std::min<size_t>(sizeof key, static_cast<size_t>(f4len_v(f_.trandate))));
  return key;
}

bool TranRecord::Notes(QString* note) const {
  std::string bytes;
  // A failing memo read returns false and leaves *note as it was.
  if (f4memoIn(f_.notes, rec_, &bytes) != 0) return false;
  *note = rt::FromCp1252(bytes).trimmed();
  return true;
}

double TranRecord::Units() const { return NumberIn(f_.units, rec_); }
double TranRecord::UnitPrice() const { return NumberIn(f_.unitprc, rec_); }

TranRecord TranView::Record() const { return TranRecord(f_, d4record(tb_)); }

QString TranView::Notes() const { return Memo(f_.notes).trimmed(); }
QString TranView::Date() const { return TrimmedText(f_.trandate); }

QString TranView::DateText(uint64_t key) {
  const char* bytes = reinterpret_cast<const char*>(&key);
  // Reads the key's bytes only up to the first zero byte, so the zero padding from DateKey is not
  // part of the text.
  return QString::fromLatin1(bytes, static_cast<qsizetype>(qstrnlen(bytes, sizeof key))).trimmed();
}

TranScan::TranScan(Session session, DATA4* tran) : scan_(std::move(session), tran), row_(tran) {}

bool TranScan::OfProduct(int32_t prodId) {
  number_ = nullptr;
  // The id's decimal text is the key, and Next seeks each further row with that key.
  return scan_.FirstWithKey("prodid", std::to_string(prodId));
}

bool TranScan::OfType(int32_t type) {
  number_ = nullptr;
  return scan_.FirstWithKey("trantype", std::to_string(type));
}

bool TranScan::All() {
  number_ = nullptr;
  return scan_.FirstInRecordOrder(RowScan::Read::kBlocks);
}

void TranScan::AllInChunks(size_t chunk, const std::function<void(size_t, const TranRecord&)>& decode,
                           const std::function<bool(size_t)>& place) {
  number_ = nullptr;
  // As the stock pass: the walk starts on the last row counted (the handle's own
  // changes stored, as a walk starts), the rows before it are read in chunks.
  const long count = scan_.RecordCount();
  // The walk is placed on the last counted record before the chunks are read. Records 1 to count-1
  // are read in chunks, and the closing loop walks from record `count` onward.
  bool on = scan_.FirstInRecordOrder(RowScan::Read::kBlocks, count);
  DATA4* tb = scan_.table();
  const auto width = static_cast<size_t>(d4recWidth(tb));
  // A chunk of 0 is read as 1, so the loop always moves forward.
  chunk = std::max<size_t>(chunk, 1);
  for (long first = 1; first < count; first += static_cast<long>(chunk)) {
    // With count 25 and chunk 10, the chunks are records 1–10, 11–20 and 21–24 (n = 4), and record
    // 25 is then walked.
    const auto n = std::min(chunk, static_cast<size_t>(count - first));
    std::atomic<bool> read = true;
    // Each range reads blocks of kReadBytes / width records, at least one. The shared `read` flag
    // stops the other ranges' later blocks once one read fails.
    rt::ParallelRanges(n, rt::RecordsPerRange(kRecordsPerRange), [&](size_t begin, size_t end) {
      const size_t perRead = std::max<size_t>(kReadBytes / width, 1);
      std::vector<char> records(perRead * width);
      for (size_t at = begin; at < end && read; at += perRead) {
        const size_t k = std::min(perRead, end - at);
        if (d4readRecords(tb, first + static_cast<long>(at), static_cast<long>(k), records.data()) != 0) {
          read = false;
          return;
        }
        for (size_t i = 0; i < k; ++i) {
          const TranRecord row(row_.f_, records.data() + i * width);
          // Deleted rows are not decoded, but they are still counted in the n given to `place`.
          // The index given to `decode` is the position within the chunk.
          if (!row.Deleted()) decode(at + i, row);
        }
      }
    });
    // A chunk that cannot be read is walked record by record, which reports it.
    if (!read) {
      // The record-order walk restarts at the first record of the chunk that failed, and the
      // closing loop reads on from there.
      on = scan_.FirstInRecordOrder(RowScan::Read::kBlocks, first);
      break;
    }
    // `place` returning false ends the whole read, including the closing walk.
    if (!place(n)) return;
  }
  for (; on; on = scan_.Next()) {
    // In the walk, each row goes to `decode` at index 0 and is placed on its own.
    decode(0, row_.Record());
    if (!place(1)) return;
  }
}

bool TranScan::FirstWithNumber(ByNumber tag, int32_t value) {
  const bool byProduct = tag == ByNumber::kProduct;
  // The field and value are kept so that Matches can check this first row and each one after it.
  number_ = byProduct ? row_.f_.prodid : row_.f_.trantype;
  value_ = value;
  return Matches(scan_.FirstFromNumber(byProduct ? "prodid" : "trantype", value));
}

bool TranScan::Next() { return Matches(scan_.Next()); }

bool TranScan::Find(int32_t id) {
  number_ = nullptr;
  return scan_.Find("rowid", id);
}

}  // namespace store
