/*
 * Reads and writes rows of the transactions table through the xbase engine. Each public call runs
 * inside Guarded on the caller's open table or one it opens itself. Every writing call goes
 * through Write, which selects tag rowid, resolves the fields once and gives up the record lock
 * when the write fails. WriteFields and ReadFields map a TranRow to and from the record. An
 * existing row is changed only after a seek on rowid finds it and its lock is taken, and Update,
 * Convert and DeleteIf judge the row as read under that lock.
 */
#include "database/store/Transactions.h"

#include <QScopeGuard>
#include <unordered_set>

#include "database/store/Fields.h"
#include "database/store/RowScan.h"
#include "database/store/Seek.h"
#include "platform/xbase/Engine.h"

namespace store {
namespace {

// Every field but rowid, from the row.
void WriteFields(const Session& s, const TranFields& f, const TranRow& r) {
  // Every number, the currency amounts included, is assigned as a double; the account id goes into
  // field shipmethod, and rowid is left to the caller.
  s.Check(f4assignDouble(f.prodid, r.prodId), "f4assignDouble");
  s.Check(AssignText(f.trandate, r.date), "f4assignNVB");
  s.Check(f4assignDouble(f.trantype, Code(r.type)), "f4assignDouble");
  s.Check(f4assignDouble(f.units, r.units.ToDouble()), "f4assignDouble");
  s.Check(f4assignDouble(f.unitprc, r.unitPrice.ToDouble()), "f4assignDouble");
  s.Check(AssignMemo(f.notes, r.note), "f4memoAssignN");
  s.Check(f4assignDouble(f.catid, r.catId), "f4assignDouble");
  s.Check(f4assignDouble(f.shipmethod, r.acctId), "f4assignDouble");
}

// Reads rowid as well, so a row compared with the caller's `loaded` must match in its id too.
TranRow ReadFields(const TranFields& f) {
  TranRow r;
  r.id = Long32(f.rowid);
  r.prodId = Long32(f.prodid);
  r.date = Text(f.trandate);
  r.type = static_cast<TranType>(Long32(f.trantype));
  r.units = ReadableAmount(f.units);
  r.unitPrice = ReadableAmount(f.unitprc);
  r.note = Memo(f.notes);
  r.catId = Long32(f.catid);
  r.acctId = Long32(f.shipmethod);
  return r;
}

// Writes the row; `loaded`, when given, then holds the row as stored.
void WriteRead(const Session& s, const TranFields& f, const TranRow& r, TranRow* loaded) {
  WriteFields(s, f, r);
  // Reading back gives the caller the stored form of the row (the note trimmed, for example),
  // which a later Update or Convert compares against.
  if (loaded != nullptr) *loaded = ReadFields(f);
}

}  // namespace

Status Transactions::Write(DATA4* open, const std::function<Status(DATA4*, const TranFields&)>& write) const {
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    return UnlockedOnError(tb.get(), [&]() -> Status {
      // The tag is selected before the callback, so each SeekNumber in the write callbacks
      // searches by row id.
      SelectTag(session_, tb.get(), "rowid");
      return write(tb.get(), TranFields(tb.get()));
    });
  });
}

Status Transactions::Append(TranRow& row, int32_t id, DATA4* open) const {
  return Write(open, [&](DATA4* tb, const TranFields& f) -> Status {
    // The record is blanked before any field is assigned; rowid is set here because WriteFields
    // skips it.
    session_.Check(d4appendStartVB(tb, 0), "d4appendStartVB");
    session_.Check(d4blank(tb), "d4blank");
    session_.Check(f4assignDouble(f.rowid, id), "f4assignDouble");
    WriteFields(session_, f, row);
    if (const Status added = AppendUnlock(session_, tb); !added.ok()) return added;
    // The id is set only after AppendUnlock succeeds, so a failed append leaves the caller's row
    // with its old id.
    row.id = id;
    return Status::Ok();
  });
}

Status Transactions::AppendAll(std::vector<TranRow>& rows, int32_t firstId, DATA4* open) const {
  return Write(open, [&](DATA4* tb, const TranFields& f) -> Status {
    size_t appended = 0;
    // The rows stored get their ids, also when a later one throws.
    const auto setIds = qScopeGuard([&] {
      // With firstId 1000 and three rows appended before a failure, rows 0, 1 and 2 get 1000, 1001
      // and 1002, and the rest keep theirs.
      for (size_t i = 0; i < appended; ++i) rows[i].id = firstId + static_cast<int32_t>(i);
    });
    return AppendHeld(
        session_, tb, rows.size(),
        [&](size_t i) {
          session_.Check(f4assignDouble(f.rowid, firstId + static_cast<int32_t>(i)), "f4assignDouble");
          WriteFields(session_, f, rows[i]);
        },
        &appended);
  });
}

Status Transactions::Update(const TranRow& row, DATA4* open, TranRow* loaded) const {
  return Write(open, [&](DATA4* tb, const TranFields& f) -> Status {
    // A non-zero seek result means no record has this id; nothing is locked yet, so returning here
    // leaves no lock.
    if (SeekNumber(session_, tb, row.id) != 0) return Status::Of(Failure::kNotFound);
    // With no `loaded` the condition is true; otherwise the row as locked must equal it exactly,
    // id included.
    return ChangeLockedIf(
        session_, tb, [&] { return loaded == nullptr || ReadFields(f) == *loaded; },
        [&] { WriteRead(session_, f, row, loaded); });
  });
}

Status Transactions::Convert(const TranRow& row, TranType from, DATA4* open, TranRow* loaded) const {
  return Write(open, [&](DATA4* tb, const TranFields& f) -> Status {
    if (SeekNumber(session_, tb, row.id) != 0) return Status::Of(Failure::kNotFound);
    // Locking reads the record again: its type is the one stored now.
    if (LockCurrent(session_, tb) == r4locked) return Status::Of(Failure::kLocked);
    // A deleted record, or one whose type is no longer `from`, counts as gone (kNotFound); a
    // matching type with other fields differing from `loaded` gives kChanged.
    const bool gone = d4deleted(tb) != 0 || Long32(f.trantype) != Code(from);
    if (gone || (loaded != nullptr && ReadFields(f) != *loaded)) {
      // No write follows on these returns, so the lock taken above is released here.
      session_.Check(d4unlock(tb), "d4unlock");
      return Status::Of(gone ? Failure::kNotFound : Failure::kChanged);
    }
    WriteRead(session_, f, row, loaded);
    // FlushUnlock stores the record and drops the lock; r4locked from it is reported as kLocked.
    return FlushUnlock(session_, tb) == r4locked ? Status::Of(Failure::kLocked) : Status::Ok();
  });
}

Result<TranRow> Transactions::Get(int32_t id, DATA4* open) const {
  return Guarded<Result<TranRow>>([&]() -> Result<TranRow> {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    SelectTag(session_, tb.get(), "rowid");
    // No lock is taken: the row is read as the seek leaves it.
    if (SeekNumber(session_, tb.get(), id) != 0) return Status::Of(Failure::kNotFound);
    return ReadFields(TranFields(tb.get()));
  });
}

Status Transactions::DeleteOfProduct(int32_t prodId, DATA4* open) const {
  return Guarded<Status>([&]() -> Status {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    return UnlockedOnError(tb.get(), [&]() -> Status {
      const TranFields f(tb.get());
      // Every row is locked before any is deleted. A walk once they are finds the rows
      // another user added meanwhile, to be locked in turn.
      std::vector<long> rows;
      // `locked` holds the record numbers already held, so a later walk adds only rows that
      // appeared since; `rows` keeps every one in the order found.
      std::unordered_set<long> locked;
      for (;;) {
        std::vector<long> found;
        RowScan scan(session_, tb.get());
        // The walk starts at the first key equal to prodId on tag prodid and stops at the first
        // record of another product.
        for (bool on = scan.FirstFromNumber("prodid", prodId); on && Long32(f.prodid) == prodId; on = scan.Next()) {
          if (!locked.contains(d4recNo(tb.get()))) found.push_back(d4recNo(tb.get()));
        }
        // The loop ends only when a walk finds no unlocked row: for example the first walk locks
        // five rows, the second finds one new row and locks it, and the third finds none.
        if (found.empty()) break;
        if (const Status held = LockRecords(session_, tb.get(), found); !held.ok()) return held;
        rows.insert(rows.end(), found.begin(), found.end());
        locked.insert(found.begin(), found.end());
      }
      // The predicate checks each record's product again as locked.
      return DeleteLockedRecords(session_, tb.get(), rows, [&] { return Long32(f.prodid) == prodId; });
    });
  });
}

Status Transactions::DeleteIf(int32_t id, const std::function<bool(const TranRow&)>& still, DATA4* open) const {
  return Write(open, [&](DATA4* tb, const TranFields& f) -> Status {
    if (SeekNumber(session_, tb, id) != 0) return Status::Of(Failure::kNotFound);
    // `still` sees the row as read under the lock, so a change made after the caller's read is
    // judged by the caller's test.
    return ChangeLockedIf(
        session_, tb, [&] { return still(ReadFields(f)); }, [&] { session_.Check(d4delete(tb), "d4delete"); });
  });
}

Result<bool> Transactions::ProductHasTransactions(int32_t prodId, DATA4* open) const {
  return Guarded<Result<bool>>([&]() -> Result<bool> {
    Table tb(session_, open, kFile);
    if (!tb.ok()) return tb.failure();
    SelectTag(session_, tb.get(), "prodid");
    // Only the seek result is used; no field is read.
    return SeekNumber(session_, tb.get(), prodId) == 0;
  });
}

}  // namespace store
