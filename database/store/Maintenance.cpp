/*
 * Wraps the engine's session lock, access mode and table hold calls so that each returns a Status.
 * Every public call runs inside Guarded. Outcome maps engine codes: r4locked becomes kLocked, and
 * a code that Session::Check does not return as 0 becomes kError carrying the call's name and the
 * engine's text. DenyWrite switches the access mode for its own lifetime. HeldTable takes its hold
 * in the constructor, keeps the result in status_, and releases the hold in the destructor;
 * ReplaceIndex and RepairNumbers act on that hold.
 */
#include "database/store/Maintenance.h"

#include <QFile>

#include "platform/xbase/Engine.h"

namespace store {

Status HoldSession(const Session& s, const QString& lockPath, bool exclusive) {
  return Guarded<Status>([&] {
    const int rc = code4sessionLock(s.code(), QFile::encodeName(lockPath).constData(), exclusive ? 1 : 0);
    // Any code that Check does not return as 0 is reported as kLocked, not as kError.
    return s.Check(rc, "code4sessionLock") == 0 ? Status::Ok() : Status::Of(Failure::kLocked);
  });
}

// Access mode 1 is set on construction and its code is recorded on the engine.
DenyWrite::DenyWrite(const Session& s) : engine_(s.engine()) { engine_.Record(code4accessMode(engine_.code, 1)); }

DenyWrite::~DenyWrite() {
  // The shared mode is restored only while the engine still has a code handle.
  if (engine_.code != nullptr) engine_.Record(code4accessMode(engine_.code, 0));
}

namespace {

// A locked result as kLocked; a failure as kError with the system's reason.
Status Outcome(const Session& s, int rc, const char* call) {
  if (rc == r4locked) return Status::Of(Failure::kLocked);
  // The locked case is tested before Check so that a held lock is never reported as an error.
  return s.Check(rc, call) == 0 ? Status::Ok() : Status{Failure::kError, rc, QLatin1String(call), EngineCodeText(rc)};
}

}  // namespace

HeldTable::HeldTable(const Session& s, const QString& table, const QString& index) : engine_(s.engine()) {
  status_ = Guarded<Status>([&] {
    // hold_ stays null when the hold fails, so the destructor releases only a hold that was
    // actually taken.
    return Outcome(s, code4holdTable(s.code(), QFile::encodeName(table).constData(),
                                     QFile::encodeName(index).constData(), &hold_),
                   "code4holdTable");
  });
}

HeldTable::~HeldTable() {
  if (hold_ != nullptr) hold4release(hold_);
}

Status HeldTable::ReplaceIndex(const QString& built) {
  // The session is built from the engine with an empty path only to check and record the code.
  const Session s(engine_, QString());
  return Guarded<Status>(
      [&] { return Outcome(s, hold4replaceIndex(hold_, QFile::encodeName(built).constData()), "hold4replaceIndex"); });
}

Status HeldTable::RepairNumbers(long* repaired) {
  const Session s(engine_, QString());
  return Guarded<Status>([&] { return Outcome(s, hold4repairNumbers(hold_, repaired), "hold4repairNumbers"); });
}

Result<int> CheckIndex(const Session& s, const QString& index) {
  return Guarded<Result<int>>([&]() -> Result<int> {
    const int rc = code4checkIndex(s.code(), QFile::encodeName(index).constData());
    // Results of zero or more, other than r4locked, are the check's verdict and are returned as
    // the value.
    if (rc >= 0 && rc != r4locked) return rc;
    return Outcome(s, rc, "code4checkIndex");
  });
}

Status Reindex(const Session& s, const QString& tablePath) {
  return Guarded<Status>([&] {
    // The table is opened by path, never from a caller's open table, before its production index
    // is rebuilt.
    const Table tb(s, nullptr, tablePath);
    if (!tb.ok()) return tb.failure();
    return Outcome(s, d4reindex(tb.get()), "d4reindex");
  });
}

}  // namespace store
