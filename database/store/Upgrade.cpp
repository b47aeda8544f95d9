/*
 * Copies the rows of tables in older layouts into new tables, field by field. A RowLayout names
 * the source tag to walk and a list of FieldMap entries. CopyRows resolves each entry to a pair of
 * fields once, then for every source row blanks the new record, fills each field by its kind
 * through Assign and appends it, calling afterRow with the running count so the caller can stop
 * the copy. CopyOldestCounters moves the last-id values of the old counter keys onto the renamed
 * keys of the new counter table. Engine errors throw inside Guarded and come back as a failed
 * result.
 */
#include "database/store/Upgrade.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/store/Fields.h"
#include "database/store/RowScan.h"
#include "database/store/Seek.h"
#include "platform/xbase/Engine.h"

namespace store {
namespace {

// Each entry gives the new field first, then the old field and how its value is copied; a null old
// name means the value does not come from the source row.
constexpr FieldMap kProductMap[] = {{"rowid", "prodid", From::kNumber},     {"groupid", "catid", From::kNumber},
                                    {"prodname", "prodname", From::kText},  {"partno", "partno", From::kText},
                                    {"reordlev", "reordlev", From::kDecimal}, {"location", "leadtime", From::kNumber}};

// In the oldest transaction layout tranid becomes rowid, supid becomes catid and the text field
// note becomes the memo notes; whseid gets a fixed value.
constexpr FieldMap kTranMap[] = {{"rowid", "tranid", From::kNumber},    {"prodid", "prodid", From::kNumber},
                                 {"trandate", "trandate", From::kText}, {"trantype", "trantype", From::kNumber},
                                 {"units", "units", From::kDecimal},    {"unitprc", "unitprc", From::kDecimal},
                                 {"whseid", nullptr, From::kWarehouse}, {"notes", "note", From::kTextToMemo},
                                 {"catid", "supid", From::kNumber}};

// Every field keeps its name; only the kind decides how each one is rewritten.
constexpr FieldMap kTran34Map[] = {{"rowid", "rowid", From::kNumber},       {"prodid", "prodid", From::kNumber},
                                   {"catid", "catid", From::kNumber},       {"shipmethod", "shipmethod", From::kNumber},
                                   {"trandate", "trandate", From::kText},   {"trantype", "trantype", From::kNumber},
                                   {"units", "units", From::kDecimal},      {"unitprc", "unitprc", From::kDecimal},
                                   {"notes", "notes", From::kMemo}};

// The warehouse every transaction of the oldest layout is given.
constexpr long kOldestWarehouse = 50;

// Old counter key -> new key.
constexpr const char* kCounterMoves[][2] = {
    {"trans.dbf", "svltran.dbf"}, {"products.dbf", "svlprod.dbf"}, {"svlcat.dbf", "svlcat.dbf"}};

// A stored text that is no number, kept as it stands (right-aligned, cut to the new
// width): still no number in the new table, never a number read from a prefix of it.
void CopyUnreadable(FIELD4* to, FIELD4* from) {
  // Keeps the last `kept` characters: with a field width of 5 and the trimmed text "12abc34", only
  // "abc34" is written. Shorter text is right-aligned after the field is filled with spaces.
  const std::string text = Text(from).trimmed().toStdString();
  char* bytes = f4ptr(to);
  // A negative field length counts as 0, so then nothing is written.
  const size_t width = static_cast<size_t>(std::max(0, f4len_v(to)));
  const size_t kept = std::min(width, text.size());
  std::fill(bytes, bytes + width, ' ');
  std::copy(text.end() - static_cast<std::ptrdiff_t>(kept), text.end(), bytes + (width - kept));
}

// Fills one new field; errors throw (a value that does not fit stops the copy).
void Assign(const Session& s, FIELD4* to, FIELD4* from, From kind) {
  switch (kind) {
    case From::kNumber:
      s.Check(f4assignLong(to, Long32(from)), "f4assignLong");
      break;
    case From::kDecimal:
      // Amount gives nothing for text that is no number; only then is the raw text copied, so a
      // readable value is written in the new field's own format.
      if (const std::optional<rt::Currency> amount = Amount(from)) {
        s.Check(f4assignDouble(to, amount->ToDouble()), "f4assignDouble");
      } else {
        CopyUnreadable(to, from);
      }
      break;
    case From::kText:
      s.Check(AssignText(to, Text(from)), "f4assignNVB");
      break;
    case From::kMemo:
      s.Check(AssignMemo(to, Memo(from)), "f4memoAssignN");
      break;
    case From::kTextToMemo: {
      // A text field is padded to its width; the memo keeps the text without the padding.
      QString text = Text(from);
      while (text.endsWith(QLatin1Char(' '))) text.chop(1);
      s.Check(AssignMemo(to, text), "f4memoAssignN");
      break;
    }
    case From::kWarehouse:
      // Every row gets the same warehouse number; the source field pointer is null for this kind
      // and is not read.
      s.Check(f4assignLong(to, kOldestWarehouse), "f4assignLong");
      break;
  }
}

}  // namespace

const RowLayout kOldestProducts{"prodid", kProductMap};
const RowLayout kOldestTransactions{"tranid", kTranMap};
const RowLayout kTransactions3To4{"rowid", kTran34Map};

Result<bool> CopyRows(const Session& s, const RowLayout& layout, DATA4* from, DATA4* to,
                      const std::function<bool(int32_t copied)>& afterRow) {
  return Guarded<Result<bool>>([&]() -> Result<bool> {
    RowScan scan(s, from);
    // On an empty source `on` is false at once, and the call still flushes and returns true.
    bool on = scan.First(layout.sourceTag);
    std::vector<std::pair<FIELD4*, FIELD4*>> fields;
    for (const FieldMap& m : layout.fields) {
      // fields[i] stays aligned with layout.fields[i], from which the loop takes the kind.
      fields.emplace_back(FieldOf(to, m.to), m.from != nullptr ? FieldOf(from, m.from) : nullptr);
    }
    int32_t copied = 0;
    for (; on; on = scan.Next()) {
      s.Check(d4blank(to), "d4blank");
      for (size_t i = 0; i < fields.size(); ++i) Assign(s, fields[i].first, fields[i].second, layout.fields[i].kind);
      s.Check(d4append(to), "d4append");
      // A false from afterRow ends the copy without the flush; rows already appended stay in the
      // new table.
      if (!afterRow(++copied)) return false;
    }
    s.Check(d4flush(to), "d4flush");
    return true;
  });
}

Status CopyOldestCounters(const Session& s, DATA4* from, DATA4* to) {
  return Guarded<Status>([&]() -> Status {
    FIELD4* oldId = FieldOf(from, "lastid");
    FIELD4* newId = CounterFields(to).lastid;
    SelectTag(s, from, "tblname");
    SelectTag(s, to, "tblname");
    // The status stays as constructed unless a target key is missing.
    Status status;
    for (const auto& move : kCounterMoves) {
      // An old key missing from the source is skipped, not an error.
      if (SeekWhole(s, from, WholeKey(QLatin1String(move[0]), false)) != 0) continue;
      if (SeekWhole(s, to, WholeKey(QLatin1String(move[1]), false)) != 0) {
        status = Status::Of(Failure::kNotFound);
        break;
      }
      // Writes onto the record the seek on `to` found; the flush after the loop runs even after a
      // kNotFound break.
      s.Check(f4assignLong(newId, Long32(oldId)), "f4assignLong");
    }
    s.Check(d4flush(to), "d4flush");
    return status;
  });
}

}  // namespace store
