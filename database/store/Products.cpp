/*
 * Reads and writes products in svlprod, and keeps ProductKeys, an in-memory index of the part
 * numbers and names of visible products. Each method opens the table through Table (the caller's
 * open table when one is given) inside Guarded, seeks by the rowid tag, and reads or writes
 * through ProductFields. Adds that also write Receive transactions raise an "unfinished" counter
 * before writing and lower it afterwards. That lets RemoveOrphanReceives tell whether an add was
 * cut short and delete the Receives it left without a product. ReadAppended fills ProductKeys from
 * records it has not read yet; Set, Remove and UpdateKnown keep it up to date.
 */
#include "database/store/Products.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "database/store/Counters.h"
#include "database/store/Fields.h"
#include "database/store/RowScan.h"
#include "database/store/Seek.h"
#include "platform/runtime/Codepage.h"
#include "platform/xbase/Engine.h"

namespace store {
namespace {

// Positions on the row of the id: true when found.
bool SeekProduct(const Session& s, DATA4* tb, int32_t id) {
  // The rowid tag is selected before every seek because scans and look-ups leave other tags
  // selected on a shared open table.
  SelectTag(s, tb, "rowid");
  return SeekNumber(s, tb, id) == 0;
}

void Assign(const Session& s, FIELD4* f, const QString& value) { s.Check(AssignText(f, value), "f4assignNVB"); }

void Assign(const Session& s, FIELD4* f, double value) { s.Check(f4assignDouble(f, value), "f4assignDouble"); }

void WriteFields(const Session& s, const ProductFields& f, const ProductRecord& r) {
  Assign(s, f.partno, r.partNo);
  Assign(s, f.prodname, r.name);
  Assign(s, f.location, r.location);
  Assign(s, f.groupid, r.group);
  // The hidden flag is stored as "T" or "F", which ProductHidden reads back.
  Assign(s, f.hide, r.hidden ? QStringLiteral("T") : QStringLiteral("F"));
  Assign(s, f.reordlev, r.reorderLevel.value().ToDouble());
  Assign(s, f.reordqty, r.reorderQty.value().ToDouble());
  Assign(s, f.leadtime, r.leadTime);
  Assign(s, f.manuf, r.manuf);
  Assign(s, f.vendor, r.vendor);
  Assign(s, f.stdcost, r.stdCost.value().ToDouble());
  Assign(s, f.stdprice, r.stdPrice.value().ToDouble());
  Assign(s, f.custom[0], r.custom1);
  Assign(s, f.custom[1], r.custom2);
  Assign(s, f.custom[2], r.custom3);
  Assign(s, f.custom[3], r.custom4);
  // Notes go to the memo file, and any failing engine code goes through the session check.
  s.Check(AssignMemo(f.notes, r.notes), "f4memoAssignN");
}

ProductRecord Read(const ProductFields& f) {
  ProductRecord r;
  // Texts are trimmed and the amounts stay optional. Only an unreadable memo throws here.
  r.partNo = TrimmedText(f.partno);
  r.name = TrimmedText(f.prodname);
  r.location = Long32(f.location);
  r.group = Long32(f.groupid);
  r.hidden = f.Hidden();
  r.reorderLevel = Amount(f.reordlev);
  r.reorderQty = Amount(f.reordqty);
  r.leadTime = TrimmedText(f.leadtime);
  r.manuf = Long32(f.manuf);
  r.vendor = Long32(f.vendor);
  r.stdCost = Amount(f.stdcost);
  r.stdPrice = Amount(f.stdprice);
  r.custom1 = TrimmedText(f.custom[0]);
  r.custom2 = TrimmedText(f.custom[1]);
  r.custom3 = TrimmedText(f.custom[2]);
  r.custom4 = TrimmedText(f.custom[3]);
  r.notes = Memo(f.notes);
  return r;
}

// The key under which a look-up finds a stored text (blank-padded as the field holds
// it). A look-up seeks the trimmed text in the tag, whose key keeps what the field
// holds but its padding: an empty text, or one with blanks around it, is never found.
std::optional<QString> FoundAs(QString stored) {
  // Only trailing blanks are removed, as the field pads them. For example "AB-1      " becomes the
  // key "AB-1". "  AB" keeps a leading blank and so is never found, and an all-blank field gives
  // no key.
  qsizetype end = stored.size();
  while (end > 0 && stored[end - 1] == QLatin1Char(' ')) --end;
  stored.truncate(end);
  if (stored.isEmpty() || stored != stored.trimmed()) return std::nullopt;
  return Upper(stored);
}

// The text as a character field of the width holds it.
QString AsStored(const QString& text, size_t width) {
  // Worked example: with width 10, a text of 12 bytes keeps its first 10 bytes, so the key matches
  // what the field would hold.
  std::string bytes = rt::ToCp1252(text);
  if (bytes.size() > width) bytes.resize(width);
  return rt::FromCp1252(bytes);
}

}  // namespace

int32_t ProductKeys::Find(SearchType by, const QString& text) const {
  const Index& index = by == SearchType::kPartNo ? byPartNo_ : byName_;
  // Both indexes are searched with the trimmed, upper-case text, and a key shared by more than one
  // product finds none.
  const auto at = index.find(Products::PartNoKey(text));
  return at != index.end() && at->second.size() == 1 ? at->second.front() : -1;
}

void ProductKeys::Set(int32_t id, const QString& partNo, const QString& name, bool hidden) {
  // A hidden product takes no keys, so its part number and name no longer count as taken.
  if (hidden) {
    Remove(id);
    return;
  }
  SetKeys(id, {FoundAs(AsStored(partNo, partNoWidth_)), FoundAs(AsStored(name, nameWidth_))});
}

void ProductKeys::Remove(int32_t id) {
  const auto at = of_.find(id);
  if (at == of_.end()) return;
  // The id is erased from the key's list, and the key is dropped once no product holds it.
  const auto unlist = [id](Index& index, const std::optional<QString>& key) {
    const auto listed = key ? index.find(*key) : index.end();
    if (listed == index.end()) return;
    std::erase(listed->second, id);
    if (listed->second.empty()) index.erase(listed);
  };
  unlist(byPartNo_, at->second.partNo);
  unlist(byName_, at->second.name);
  of_.erase(at);
}

int32_t ProductKeys::FindNamed(const QString& partNo, const QString& name) const {
  const auto at = byPartNo_.find(Products::PartNoKey(partNo));
  if (at == byPartNo_.end()) return -1;
  int32_t found = -1;
  // Among the products with this part number, exactly one must carry the name. A second match
  // gives -1 as well.
  for (const int32_t id : at->second) {
    if (!Named(id, name)) continue;
    if (found != -1) return -1;
    found = id;
  }
  return found;
}

bool ProductKeys::WithoutPartNo(int32_t id) const {
  const auto at = of_.find(id);
  // True only for a known product whose stored part number gives no key, such as a blank one.
  return at != of_.end() && !at->second.partNo;
}

bool ProductKeys::Named(int32_t id, const QString& name) const {
  const auto at = of_.find(id);
  // The name is compared as the field would store it, cut to the width, so an overlong name can
  // still match.
  return at != of_.end() && at->second.name && at->second.name == FoundAs(AsStored(name.trimmed(), nameWidth_));
}

void ProductKeys::SetKeys(int32_t id, Keys keys) {
  // Unchanged keys leave the indexes alone. Changed keys are removed first and then listed again
  // at the end of each list.
  if (const auto at = of_.find(id); at != of_.end() && at->second == keys) return;
  Remove(id);
  if (keys.partNo) byPartNo_[*keys.partNo].push_back(id);
  if (keys.name) byName_[*keys.name].push_back(id);
  of_.emplace(id, std::move(keys));
}

Result<ProductRecord> Products::Get(int32_t id, DATA4* open) const {
  return Guarded<Result<ProductRecord>>([&]() -> Result<ProductRecord> {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    if (!SeekProduct(session_, tb.get(), id)) return Status::Of(Failure::kNotFound);
    // The product whole, to be edited: an amount that cannot be read is an error.
    const ProductFields f(tb.get());
    // ReadableAmount throws for any amount that is no number, so Get fails rather than handing out
    // a record to edit with values missing.
    for (FIELD4* amount : {f.reordlev, f.reordqty, f.stdcost, f.stdprice}) ReadableAmount(amount);
    return Read(f);
  });
}

Status Products::ForEachVisible(SearchType order, const std::function<bool(int32_t, const ProductRecord&)>& take,
                                DATA4* open) const {
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    RowScan scan(session_, tb.get());
    // Rows follow the part number or name tag. Hidden rows are skipped, and take returning false
    // ends the scan.
    bool on = scan.First(order == SearchType::kPartNo ? "partno" : "prodname");
    const ProductFields f(tb.get());
    for (; on; on = scan.Next()) {
      if (!f.Hidden() && !take(Long32(f.rowid), Read(f))) break;
    }
    return Status::Ok();
  });
}

Status Products::AppendAll(const std::vector<ProductRecord>& rows, int32_t firstId, size_t* appended,
                           DATA4* open) const {
  *appended = 0;
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    const ProductFields f(tb.get());
    return AppendHeld(
        session_, tb.get(), rows.size(),
        [&](size_t i) {
          // Ids are consecutive. With firstId 40, rows 0, 1 and 2 get ids 40, 41 and 42.
          Assign(session_, f.rowid, firstId + static_cast<int32_t>(i));
          WriteFields(session_, f, rows[i]);
        },
        appended);
  });
}

Status Products::AppendWithReceipts(const std::vector<ProductRecord>& rows, int32_t firstId,
                                    std::vector<TranRow>& receipts, const std::vector<size_t>& receiptOf,
                                    int32_t firstTranId, size_t* appended, DATA4* open, DATA4* openTran) const {
  *appended = 0;
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    Table tran(session_, openTran, Transactions::kFile);
    if (!tran.ok()) return tran.failure();
    const ProductFields f(tb.get());
    // The products' append lock is taken before the mark is raised, which is the order
    // RemoveOrphanReceives relies on.
    if (Status held = HoldAppends(session_, tb.get()); !held.ok()) return held;
    const Counters counters(session_);
    const QString unfinished = QLatin1String(kUnfinishedKey);
    if (!receipts.empty()) {
      // A count of 1 raises the mark by one. If that fails, both tables' append holds are released
      // before returning.
      if (const Result<int32_t> raised = counters.Reserve(unfinished, 1, 0); !raised.ok()) {
        ReleaseAppends(session_, tb.get());
        ReleaseAppends(session_, tran.get());
        return raised.status;
      }
    }
    const Transactions transactions(session_);
    const Status received = receipts.empty() ? Status::Ok() : transactions.AppendAll(receipts, firstTranId, tran.get());
    size_t stored = 0;
    while (stored < receipts.size() && receipts[stored].id >= firstTranId) ++stored;
    // Only the products before the first whose Receive is missing follow.
    const size_t count = stored < receipts.size() ? receiptOf[stored] : rows.size();
    const Status added = Guarded<Status>([&] {
      // Even when no product is appended, the product hold taken above is still released.
      if (count == 0) return ReleaseAppends(session_, tb.get());
      return AppendHeld(
          session_, tb.get(), count,
          [&](size_t i) {
            Assign(session_, f.rowid, firstId + static_cast<int32_t>(i));
            WriteFields(session_, f, rows[i]);
          },
          appended);
    });
    // A Receive whose delete fails stays an orphan, the mark raised, until
    // RemoveOrphanReceives; so does a mark that could not be lowered.
    bool orphaned = false;
    for (size_t k = 0; k < stored; ++k) {
      // A receipt whose product was appended is kept. Every other stored receipt is deleted and
      // its id is set to -1.
      if (receiptOf[k] < *appended) continue;
      orphaned = !transactions.DeleteIf(receipts[k].id, [](const TranRow&) { return true; }, tran.get()).ok() || orphaned;
      receipts[k].id = -1;
    }
    // The mark is lowered only when each of those deletes succeeded.
    if (!receipts.empty() && !orphaned) counters.Lower(unfinished, 1);
    // No hold is left, the caller's included: a failure is reported with none held.
    const Status released = ReleaseAppends(session_, tran.get());
    // A receipt failure is reported first, then a product failure, then a failure to release the
    // transactions' hold.
    return !received.ok() ? received : !added.ok() ? added : released;
  });
}

Status Products::RemoveOrphanReceives(size_t* removed, bool always, DATA4* open, DATA4* openTran) const {
  *removed = 0;
  return Guarded<Status>([&]() -> Status {
    const Counters counters(session_);
    const QString unfinished = QLatin1String(kUnfinishedKey);
    // The mark, first read without a lock: down, no add was cut short.
    const auto mark = [&]() -> Result<int32_t> {
      const Result<int32_t> value = counters.Query(unfinished);
      // A counter that was never created reads as a mark of 0.
      return value.status.is(Failure::kNotFound) ? Result<int32_t>(0) : value;
    };
    if (!always) {
      const Result<int32_t> raised = mark();
      // A mark of zero or less returns the Ok status of the read, and a failed read returns its
      // failure.
      if (!raised.ok() || raised.value <= 0) return raised.status;
    }
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    Table tran(session_, openTran, Transactions::kFile);
    if (!tran.ok()) return tran.failure();
    // A writer holds the products' append lock from raising the mark to storing its
    // products: under it, the mark counts the adds that were cut short.
    const auto held = [&](const std::function<Status()>& work) {
      if (Status hold = HoldAppends(session_, tb.get()); !hold.ok()) return hold;
      const Status done = Guarded<Status>(work);
      const Status released = ReleaseAppends(session_, tb.get());
      return done.ok() ? released : done;
    };
    int32_t marked = 0;
    if (Status read = held([&] {
          const Result<int32_t> value = mark();
          marked = value.ok() ? value.value : 0;
          // With always set, a failed read is ignored and marked stays 0, so the scan still runs.
          return always ? Status::Ok() : value.status;
        });
        !read.ok()) {
      return read;
    }
    if (!always && marked <= 0) return Status::Ok();
    // One pass over each table finds the candidates, without any lock.
    std::unordered_set<int32_t> products;
    {
      RowScan scan(session_, tb.get());
      FIELD4* rowid = FieldOf(tb.get(), "rowid");
      for (bool on = scan.FirstInRecordOrder(RowScan::Read::kBlocks); on; on = scan.Next()) {
        // The product ids are read in record order, so no index page is needed.
        products.insert(Long32(rowid));
      }
    }
    std::vector<int32_t> orphans;
    {
      RowScan scan(session_, tran.get());
      const TranFields f(tran.get());
      for (bool on = scan.FirstInRecordOrder(RowScan::Read::kBlocks); on; on = scan.Next()) {
        // A candidate is a Receive whose product id matches the rowid of no product row.
        if (Long32(f.trantype) == Code(TranType::kReceive) && !products.contains(Long32(f.prodid))) {
          orphans.push_back(Long32(f.rowid));
        }
      }
    }
    if (orphans.empty() && marked <= 0) return Status::Ok();
    // Under the lock again, a Receive without its product has none to come.
    const Transactions transactions(session_);
    const QString note = QLatin1String(kBeginningNote);
    return held([&] {
      for (const int32_t id : orphans) {
        const Status gone = transactions.DeleteIf(
            id,
            [&](const TranRow& r) {
              // Each candidate is checked again under the lock: it must still be a Receive, its
              // note must equal kBeginningNote, and its product must still be missing.
              return r.type == TranType::kReceive && r.note.trimmed() == note && !SeekProduct(session_, tb.get(), r.prodId);
            },
            tran.get());
        if (gone.ok()) ++*removed;
        // A row that changed or is already gone is passed over. Any other failure stops the loop.
        if (!gone.ok() && !gone.is(Failure::kChanged) && !gone.is(Failure::kNotFound)) return gone;
      }
      // Adds cut short after the mark was read keep it raised.
      return marked > 0 ? counters.Lower(unfinished, marked) : Status::Ok();
    });
  });
}

Status Products::Update(int32_t id, const ProductRecord& row, DATA4* open, ProductRecord* loaded) const {
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    if (!SeekProduct(session_, tb.get(), id)) return Status::Of(Failure::kNotFound);
    const ProductFields f(tb.get());
    return UnlockedOnError(tb.get(), [&] {
      // ChangeLockedIf writes only when the condition holds. Comparing with loaded detects a
      // change made by another user since the record was read.
      return ChangeLockedIf(
          session_, tb.get(), [&] { return loaded == nullptr || Read(f) == *loaded; },
          [&] {
            WriteFields(session_, f, row);
            // loaded is refreshed with what the row now holds, ready for the next compare.
            if (loaded != nullptr) *loaded = Read(f);
          });
    });
  });
}

Status Products::UpdateKnown(int32_t id, const ProductRecord& row, ProductKeys& keys, const ProductRecord* loaded,
                             DATA4* open, bool keepLocks) const {
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    if (!SeekProduct(session_, tb.get(), id)) {
      // A product that no longer exists is dropped from the keys as well.
      keys.Remove(id);
      return Status::Of(Failure::kNotFound);
    }
    const ProductFields f(tb.get());
    const auto known = [&] {
      const auto at = keys.of_.find(id);
      // The keys are taken from the row as it is stored now, not from the record about to be
      // written.
      const ProductKeys::Keys now{FoundAs(Text(f.partno)), FoundAs(Text(f.prodname))};
      const bool gone = d4deleted(tb.get()) != 0 || f.Hidden();
      // If the cached keys and the loaded record both match, the write goes ahead. Otherwise the
      // cache is brought up to date and nothing is written.
      if (!gone && at != keys.of_.end() && at->second == now && (loaded == nullptr || Read(f) == *loaded)) return true;
      if (gone) {
        keys.Remove(id);
      } else {
        keys.SetKeys(id, now);
      }
      return false;
    };
    return UnlockedOnError(tb.get(), [&] {
      // keepLocks is passed through to ChangeLockedIf.
      return ChangeLockedIf(session_, tb.get(), known, [&] { WriteFields(session_, f, row); }, keepLocks);
    });
  });
}

Result<ProductListRow> Products::Name(int32_t id, DATA4* open) const {
  return Guarded<Result<ProductListRow>>([&]() -> Result<ProductListRow> {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    if (!SeekProduct(session_, tb.get(), id)) return Status::Of(Failure::kNotFound);
    return ProductListRow{id, TrimmedText(FieldOf(tb.get(), "partno")), TrimmedText(FieldOf(tb.get(), "prodname"))};
  });
}

Result<int32_t> Products::IdByPartNo(const QString& partNo, DATA4* open) const {
  return Guarded<Result<int32_t>>([&]() -> Result<int32_t> {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    SelectTag(session_, tb.get(), "partno");
    // The tag is upper case: one whole-value seek finds the text in any case.
    if (SeekWhole(session_, tb.get(), WholeKey(partNo, true)) != 0) return Status::Of(Failure::kNotFound);
    // Only the first row the seek finds is returned.
    return Long32(FieldOf(tb.get(), "rowid"));
  });
}

Result<bool> Products::PartNoTaken(const QString& partNo, int32_t exceptId, DATA4* open) const {
  return Guarded<Result<bool>>([&]() -> Result<bool> {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    FIELD4* rowid = FieldOf(tb.get(), "rowid");
    FIELD4* partno = FieldOf(tb.get(), "partno");
    const QString wanted = Upper(partNo.trimmed());
    RowScan scan(session_, tb.get());
    // Each row the key finds is compared again by trimmed, upper-case part number. exceptId skips
    // the row being edited, and a value of zero or less skips none.
    for (bool on = scan.FirstWithKey("partno", WholeKey(partNo, true)); on; on = scan.Next()) {
      if (exceptId > 0 && Long32(rowid) == exceptId) continue;
      if (Upper(TrimmedText(partno)) == wanted) return true;
    }
    return false;
  });
}

// For example " ab-1 " becomes "AB-1".
QString Products::PartNoKey(const QString& partNo) { return Upper(partNo.trimmed()); }

Result<PartNoMap> Products::VisibleByPartNo(DATA4* open) const {
  return Guarded<Result<PartNoMap>>([&]() -> Result<PartNoMap> {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    FIELD4* rowid = FieldOf(tb.get(), "rowid");
    FIELD4* partno = FieldOf(tb.get(), "partno");
    FIELD4* hide = FieldOf(tb.get(), "hide");
    FIELD4* stdcost = FieldOf(tb.get(), "stdcost");
    FIELD4* stdprice = FieldOf(tb.get(), "stdprice");
    PartNoMap map;
    // Record order: no index page is read; deleted rows are passed over as a seek does.
    RowScan scan(session_, tb.get());
    for (bool on = scan.FirstInRecordOrder(); on; on = scan.Next()) {
      if (ProductHidden(hide)) continue;
      const std::optional<QString> key = FoundAs(Text(partno));
      // A blank or blank-led part number gives no key and is left out of the map.
      if (!key) continue;
      const auto [at, added] = map.try_emplace(*key);
      if (!added) {
        // A second visible product with the same key sets the id to -1 to mark it ambiguous. The
        // amounts of the first product stay in the entry.
        at->second.id = -1;
        continue;
      }
      at->second = PartNoEntry{Long32(rowid), Amount(stdcost), Amount(stdprice)};
    }
    return map;
  });
}

Status Products::ReadAppended(ProductKeys& keys, DATA4* open) const {
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    RowScan scan(session_, tb.get());
    const long records = scan.RecordCount();
    // SIZE_MAX marks widths not yet read. Once they are known, a table with no new records needs
    // no scan.
    if (records <= keys.records_ && keys.partNoWidth_ != SIZE_MAX) return Status::Ok();
    const ProductFields f(tb.get());
    keys.partNoWidth_ = static_cast<size_t>(f4len_v(f.partno));
    keys.nameWidth_ = static_cast<size_t>(f4len_v(f.prodname));
    // Only records after those already read are scanned. For example, with records_ 100 and 103
    // records, records 101 to 103 are read.
    for (bool on = scan.FirstInRecordOrder(RowScan::Read::kBlocks, keys.records_ + 1); on; on = scan.Next()) {
      if (f.Hidden()) {
        keys.Remove(Long32(f.rowid));
      } else {
        keys.SetKeys(Long32(f.rowid), {FoundAs(Text(f.partno)), FoundAs(Text(f.prodname))});
      }
    }
    // max keeps the count from going back if the table shows fewer records than before.
    keys.records_ = std::max(keys.records_, records);
    return Status::Ok();
  });
}

Result<rt::Currency> Products::StdAmount(int32_t id, AmountType type, DATA4* open) const {
  return Guarded<Result<rt::Currency>>([&]() -> Result<rt::Currency> {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    if (!SeekProduct(session_, tb.get(), id)) return Status::Of(Failure::kNotFound);
    switch (type) {
      case AmountType::kStdCost: return ReadableAmount(FieldOf(tb.get(), "stdcost"));
      case AmountType::kStdPrice: return ReadableAmount(FieldOf(tb.get(), "stdprice"));
    }
    // This is reached only for a type the switch does not list.
    return rt::Currency();
  });
}

Status Products::Hide(int32_t id, DATA4* open) const {
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    if (!SeekProduct(session_, tb.get(), id)) return Status::Of(Failure::kNotFound);
    FIELD4* hide = FieldOf(tb.get(), "hide");
    try {
      // The flag is set to "T" under the record lock. On any exception the table is unlocked and
      // the exception is thrown again.
      return ChangeLocked(session_, tb.get(), [&] { session_.Check(AssignText(hide, QStringLiteral("T")), "f4assignNVB"); });
    } catch (...) {
      d4unlock(tb.get());
      throw;
    }
  });
}

Status Products::DeleteWithTransactions(int32_t id, DATA4* open, DATA4* openTran) const {
  const auto locked = [](const char* file) { return Status{Failure::kLocked, 0, QLatin1String(file), {}}; };
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    Table tran(session_, openTran, Transactions::kFile);
    if (!tran.ok()) return tran.failure();
    return UnlockedOnError(tb.get(), [&]() -> Status {
      // Another user may have deleted the product: its transactions go all the same.
      const bool stored = SeekProduct(session_, tb.get(), id);
      // The product is locked before its transactions are touched. A lock held by another user
      // reports kLocked naming the products file.
      if (stored && LockCurrent(session_, tb.get()) == r4locked) return locked(kFile);
      const Status rows = Transactions(session_).DeleteOfProduct(id, tran.get());
      if (!rows.ok()) {
        // If deleting the transactions fails, the product lock is released before the failure is
        // returned.
        session_.Check(d4unlock(tb.get()), "d4unlock", tb.get());
        return rows.is(Failure::kLocked) ? locked(Transactions::kFile) : rows;
      }
      if (!stored) return Status::Ok();
      const ProductFields f(tb.get());
      // The locked record is deleted only if it still holds this id.
      return DeleteLockedRecords(session_, tb.get(), {d4recNo(tb.get())}, [&] { return Long32(f.rowid) == id; });
    });
  });
}

}  // namespace store
