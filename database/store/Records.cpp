/*
 * Carries out the Records look-ups, counts and deletes on a table the caller has open, each public
 * method running its body inside Guarded with its own result type. Keyed look-ups select a tag and
 * seek the number or whole text. Reads without a tag go through AnyRow, a RowScan in record order
 * that passes over deleted rows. Deletes lock before they delete: a single row inside
 * ChangeLocked, and a list of rows through LockRecords and then DeleteLockedRecords inside
 * UnlockedOnError.
 */
#include "database/store/Records.h"

#include <cmath>
#include <limits>

#include "database/store/Fields.h"
#include "database/store/RowScan.h"
#include "database/store/Seek.h"
#include "platform/xbase/Engine.h"

namespace store {

namespace {

// Walks the undeleted rows in record order until `match` holds.
template <class Match>
bool AnyRow(const Session& s, DATA4* tb, Match match) {
  // The scan's destructor gives back the read-ahead setting that FirstInRecordOrder may change.
  RowScan scan(s, tb);
  for (bool on = scan.FirstInRecordOrder(); on; on = scan.Next()) {
    // Stops on the first match. Values' predicate always returns false, so that caller walks every
    // undeleted row.
    if (match()) return true;
  }
  return false;
}

}  // namespace

Result<int32_t> Records::Find(DATA4* tb, const char* tag, double key, const char* resultField) const {
  return Guarded<Result<int32_t>>([&]() -> Result<int32_t> {
    SelectTag(session_, tb, tag);
    // Any nonzero seek result, including a stop on a following key, means no exact row, so the
    // result is kNotFound.
    if (SeekNumber(session_, tb, key) != 0) return Status::Of(Failure::kNotFound);
    return Long32(FieldOf(tb, resultField));
  });
}

Result<int32_t> Records::Find(DATA4* tb, const char* tag, const QString& key, const char* resultField) const {
  return Guarded<Result<int32_t>>([&]() -> Result<int32_t> {
    SelectTag(session_, tb, tag);
    if (SeekWhole(session_, tb, WholeKey(key, false)) != 0) return Status::Of(Failure::kNotFound);
    return Long32(FieldOf(tb, resultField));
  });
}

Result<bool> Records::Holds(DATA4* tb, const char* field, std::optional<double> number) const {
  return Guarded<Result<bool>>([&]() -> Result<bool> {
    FIELD4* f = FieldOf(tb, field);
    // The field is resolved before the empty check, so a bad field name is reached whether or not
    // a number was given.
    if (!number.has_value()) return false;
    return AnyRow(session_, tb, [&] { return f4double(f) == *number; });
  });
}

Result<bool> Records::Holds(DATA4* tb, const char* field, const QString& text) const {
  return Guarded<Result<bool>>([&]() -> Result<bool> {
    FIELD4* f = FieldOf(tb, field);
    // Both sides are trimmed: "  AB " is looked for as "AB", and a blank text finds nothing.
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) return false;
    return AnyRow(session_, tb, [&] { return TrimmedText(f) == wanted; });
  });
}

Result<bool> Records::Refers(DATA4* tb, const char* field, int32_t id) const {
  return Guarded<Result<bool>>([&]() -> Result<bool> {
    // The tag-name error setting is set to 0 around d4tag so that a table without this tag gives
    // null instead of an engine error. The previous setting is restored on the next line.
    const int errTagName = code4errTagName(session_.code(), 0);
    TAG4* tag = d4tag(tb, field);
    code4errTagName(session_.code(), errTagName);
    // Without a tag of the field's name, every row is read, with the id compared as a double.
    if (tag == nullptr) return Holds(tb, field, static_cast<double>(id));
    session_.Check(d4tagSelect(tb, tag), "d4tagSelect");
    // An exact seek only: a stop on a following key counts as no reference.
    return SeekNumber(session_, tb, id) == 0;
  });
}

Result<std::unordered_set<int32_t>> Records::Values(DATA4* tb, const char* field) const {
  return Guarded<Result<std::unordered_set<int32_t>>>([&]() -> Result<std::unordered_set<int32_t>> {
    FIELD4* f = FieldOf(tb, field);
    std::unordered_set<int32_t> values;
    AnyRow(session_, tb, [&] {
      const double v = f4double(f);
      // Only whole values within int32 range are kept: 7 is taken, while 7.5 and 3e10 are skipped.
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max() &&
          std::trunc(v) == v) {
        values.insert(static_cast<int32_t>(v));
      }
      return false;
    });
    return values;
  });
}

Result<int32_t> Records::Count(DATA4* tb, const char* tag, const std::function<void()>& pulse) const {
  return Guarded<Result<int32_t>>([&]() -> Result<int32_t> {
    RowScan scan(session_, tb);
    int32_t n = 0;
    for (bool on = scan.First(tag); on; on = scan.Next()) {
      // With a pulse, it runs at n = 10000, 20000 and so on, never for a count below 10000.
      if (++n % 10000 == 0 && pulse) pulse();
    }
    return n;
  });
}

Result<int32_t> Records::CountFast(DATA4* tb, const char* tag) const {
  return Guarded<Result<int32_t>>([&]() -> Result<int32_t> {
    SelectTag(session_, tb, tag);
    return static_cast<int32_t>(session_.Check(static_cast<int>(d4recCountDo(tb)), "d4recCountDo"));
  });
}

Status Records::Delete(DATA4* tb, const char* tag, int32_t id) const {
  return Guarded<Status>([&]() -> Status {
    SelectTag(session_, tb, tag);
    // A missing row is success, so a delete of an id that was never there is not an error.
    if (SeekNumber(session_, tb, id) != 0) return Status::Ok();  // nothing to delete
    return ChangeLocked(session_, tb, [&] { session_.Check(d4delete(tb), "d4delete"); });
  });
}

Status Records::DeleteAll(DATA4* tb, const char* tag, const std::vector<int32_t>& ids, int32_t* held) const {
  return Guarded<Status>([&]() -> Status {
    return UnlockedOnError(tb, [&]() -> Status {
      SelectTag(session_, tb, tag);
      std::vector<long> records;
      std::vector<int32_t> found;
      for (const int32_t id : ids) {
        // Ids without a row are dropped here, so records[i] and found[i] stay paired for the lock
        // report.
        if (SeekNumber(session_, tb, id) != 0) continue;  // nothing to delete
        records.push_back(d4recNo(tb));
        found.push_back(id);
      }
      size_t at = 0;
      // LockRecords reports the index of the record it could not lock in `at`, which maps back to
      // the id through found.
      if (Status locked = LockRecords(session_, tb, records, &at); !locked.ok()) {
        *held = found[at];
        return locked;
      }
      // After locking, each row is checked again: it is deleted only if its key field still holds
      // one of the wanted ids, which is checked against the whole set and not against the id that
      // found it.
      const std::unordered_set<int32_t> wanted(found.begin(), found.end());
      // The tag name doubles as the field name that holds the id.
      FIELD4* key = FieldOf(tb, tag);
      return DeleteLockedRecords(session_, tb, records, [&] { return wanted.contains(Long32(key)); });
    });
  });
}

}  // namespace store
