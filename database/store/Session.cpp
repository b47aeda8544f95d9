/*
 * Turns engine return codes into recorded results, thrown errors and texts a user can act on, and
 * wraps the engine's lock, flush and append calls into the store's write patterns. Check records
 * each code on the Engine and throws rt::VbError for a negative one, with advice built from
 * FailureOf, DamageText and ErrorAdvice. The table path that advice names comes from the map that
 * Table::Open fills and Table::Close empties. A Table either borrows the caller's handle or owns
 * one it opened. The lock helpers give r4locked back as a kLocked status instead of an error.
 */
#include "database/store/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/runtime/Error.h"
#include "platform/xbase/Engine.h"

namespace store {

// Codes not listed fall to a generic text; Check appends the number itself.
QString EngineCodeText(int rc) {
  switch (rc) {
    case e4parm: return QStringLiteral("Invalid engine call");
    case e4open: return QStringLiteral("File cannot be opened");
    case e4access: return QStringLiteral("File is in use");
    case e4create: return QStringLiteral("File cannot be created");
    case e4read: return QStringLiteral("Read error");
    case e4write: return QStringLiteral("Write error");
    case e4data: return QStringLiteral("Table or memo file is corrupt");
    // The index no longer matches its table: only a rebuild repairs it.
    case e4index:
      return QStringLiteral("Index is corrupt or cannot be changed. Re-index the table (Database Maintenance) to repair it");
    case e4lock: return QStringLiteral("Record is not locked");
    case e4readOnly: return QStringLiteral("Table is read-only");
    case e4overflow: return QStringLiteral("Value does not fit its field");
    case e4fieldName: return QStringLiteral("Unknown field name");
    case e4tagName: return QStringLiteral("Unknown tag name");
    case e4expr: return QStringLiteral("Unsupported index expression");
    default: return QStringLiteral("Engine error");
  }
}

// Saturating keeps the sign of a code outside 16 bits: -40000 is stored as -32768, 70000 as 32767.
void Engine::Record(int rc) { lastResult = static_cast<int16_t>(rc < -32768 ? -32768 : rc > 32767 ? 32767 : rc); }

QString Engine::PathOf(const DATA4* tb) const {
  const auto it = paths.find(tb);
  return it == paths.end() ? QString() : it->second;
}

QString Session::PathOf(const QString& file) const {
  // A resolver takes over the join entirely. Otherwise a slash is added only between a nonempty
  // folder and the name: "db" and "a.dbf" give "db/a.dbf", while "" gives "a.dbf".
  if (resolve_ != nullptr) return resolve_(folder_, file);
  if (folder_.isEmpty() || folder_.endsWith(QLatin1Char('/'))) return folder_ + file;
  return folder_ + QLatin1Char('/') + file;
}

int Session::Check(int rc, const char* call, const DATA4* tb) const { return store::Check(*engine_, rc, call, tb); }

EngineFailure FailureOf(CODE4* code, int rc) {
  // Without an engine nothing was recorded behind the code, so only rc is kept.
  if (code == nullptr) return {rc, 0, reason4none};
  return {rc, code4errorSystem(code), code4errorReason(code)};
}

QString SystemReason(const EngineFailure& f) {
  // Callers test for the empty result to leave the reason out.
  return f.systemError != 0 ? QString::fromLocal8Bit(std::strerror(f.systemError)) : QString();
}

bool IsIndexDamage(int rc) { return rc == e4index || rc == e4expr; }

QString DamageText(int rc, int reason) {
  const QString reindex = QStringLiteral("Re-index the table (Help, Database Maintenance) to repair it.");
  const QString restore = QStringLiteral("Restore the file from a backup.");
  // A tag expression the engine cannot read is one damaged: the program's own tables have only its own.
  if (IsIndexDamage(rc)) return QStringLiteral("The table's index file (.cdx) is damaged.\n\n") + reindex;
  // Only e4data carries a reason worth telling. Header and memo damage need a backup; a record
  // count that disagrees with the file needs a rebuild.
  if (rc != e4data) return {};
  switch (reason) {
    case reason4header: return QStringLiteral("The table's header is damaged.\n\n") + restore;
    case reason4shortFile:
      return QStringLiteral("The table file ends before the last record its header counts: the file was cut "
                            "short or its record count is wrong.\n\n") +
             reindex;
    case reason4uncounted:
      return QStringLiteral("The table file holds records beyond the record count in its header.\n\n") + reindex;
    case reason4memo:
      return QStringLiteral("The table's memo file (.fpt), which holds its notes, is damaged: a note lies "
                            "outside the file.\n\n") +
             restore;
    default: return {};
  }
}

QString DamagedFile(int rc, int reason, const QString& tablePath) {
  // A file is named only for errors that DamageText describes. Table-data damage other than the
  // memo's lies in the table file itself.
  if (tablePath.isEmpty() || DamageText(rc, reason).isEmpty()) return {};
  const bool index = rc != e4data;
  if (!index && reason != reason4memo) return tablePath;
  // The table's own files share its name and the letter case of its extension.
  const int dot = tablePath.lastIndexOf(QLatin1Char('.'));
  // "/d/Prod.DBF" gives base "/d/Prod" and, its extension being all capitals, ".CDX". In
  // "/d.x/prod" the dot lies before the last slash, so the whole path is the base.
  const QString base = dot > tablePath.lastIndexOf(QLatin1Char('/')) ? tablePath.left(dot) : tablePath;
  const bool upper = dot >= 0 && tablePath.mid(dot + 1) == tablePath.mid(dot + 1).toUpper();
  const QString ext = index ? QStringLiteral(".cdx") : QStringLiteral(".fpt");
  return base + (upper ? ext.toUpper() : ext);
}

QString FolderText(const QString& path, int reason) {
  // "/d/t.dbf" gives "/d"; "/t.dbf" gives "/", since the length never drops below one.
  const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
  switch (reason) {
    case reason4noLocks:
      return folder + QStringLiteral("\n\nThe file system of this folder grants no locks, which the program needs to "
                                     "keep several users' changes apart. Use a folder on a local disk, or on a "
                                     "share whose server grants locks.");
    case reason4readOnly:
      return folder + QStringLiteral("\n\nThe database needs write access to its folder, and this folder may only be "
                                     "read. Use a folder you may write to, or ask whoever looks after it for write "
                                     "access.");
    case reason4readOnlyFile:
      return path + QStringLiteral("\n\nThis table file may only be read, and the database needs to write it. Allow "
                                   "writing it (or ask whoever looks after the folder to), then try again.");
    default: return {};
  }
}

QString LocalLocksWarning(const QString& folder, const char* mountinfo) {
  // Only a result of 1 from the engine means the locks stay local; any other result gives no
  // warning.
  if (code4locksLocal(QFile::encodeName(folder).constData(), mountinfo) != 1) return {};
  return folder + QStringLiteral("\n\nThis folder keeps its locks on this computer: copies of the program on other "
                                 "computers cannot see them. Only one computer may use this database at a time.");
}

QString NotOpenedText(const QString& path, const EngineFailure& f) {
  // Folder refusals come first, since they name the folder instead of the file. Then comes a
  // system error other than a missing file. An e4access with no system error means another user
  // holds the table.
  const QString folder = FolderText(path, f.reason);
  if (!folder.isEmpty()) return folder;
  const int error = f.systemError;
  if (error != 0 && error != ENOENT) return path + QStringLiteral("\n\n") + SystemReason(f);
  if (error == 0 && f.code == e4access) {
    return path + QStringLiteral("\n\nThe table is in use by another user. Try again in a moment.");
  }
  // A missing file needs no more words than its path.
  const QString damage = error == 0 ? DamageText(f.code, f.reason) : QString();
  return damage.isEmpty() ? path : path + QStringLiteral("\n\n") + damage;
}

QString ErrorAdvice(const EngineFailure& f, const QString& tablePath) {
  const int rc = f.code, reason = f.reason;
  const QString damage = DamageText(rc, reason);
  // Damage is told before any system error. Without a path the advice cannot name the damaged
  // file.
  if (!damage.isEmpty() && tablePath.isEmpty()) return QStringLiteral("A file of the database is damaged. ") + damage;
  if (!damage.isEmpty())
    return QStringLiteral("A file of the database is damaged: ") +
           QDir::toNativeSeparators(DamagedFile(rc, reason, tablePath)) + QStringLiteral(", of the table ") +
           QFileInfo(tablePath).completeBaseName() + QStringLiteral(". ") + damage;
  const int error = f.systemError;
  // Only a refused write or create that carries a system error gets advice; any other failure
  // shows without it.
  if (error == 0 || (rc != e4write && rc != e4create)) return {};
  QString todo;
  switch (error) {
    case ENOSPC:
    case EDQUOT: todo = QStringLiteral("Free some space on the disk that holds the database, then try again."); break;
    case EFBIG:
      todo = QStringLiteral("The file has reached the largest size the system allows: ask whoever looks after this "
                            "computer to raise the limit.");
      break;
    case EACCES:
    case EPERM:
    case EROFS: todo = QStringLiteral("Make sure you may write to the database folder, then try again."); break;
    default: todo = QStringLiteral("Check the disk that holds the database, then try again."); break;
  }
  return QStringLiteral("The database could not be written (") + QString::fromLocal8Bit(std::strerror(error)) +
         QStringLiteral("): the change was not saved.\n\n") + todo;
}

int Check(Engine& engine, int rc, const char* call, const DATA4* tb) {
  // Every code is recorded first, positive ones such as r4locked included, so lastResult reflects
  // this call even when it throws.
  engine.Record(rc);
  if (rc < 0) {
    const EngineFailure f = FailureOf(engine.code, rc);
    QString reason = SystemReason(f);
    // For table-data damage the damage text replaces the system reason, since the recorded reason
    // tells which part is damaged.
    if (rc == e4data) reason = DamageText(rc, f.reason);
    throw rt::VbError(rc, QLatin1String(call),
                      EngineCodeText(rc) + QStringLiteral(" (%1)").arg(rc) +
                          (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason))
        .WithAdvice(ErrorAdvice(f, tb != nullptr ? engine.PathOf(tb) : QString()));
  }
  return rc;
}

Table::Table(const Session& session, DATA4* open, const QString& path) : tb_(open) {
  // A null handle means "open here": the opened Table, owned and with its failure, replaces this
  // one. A caller's handle stays unowned, so Close leaves it open.
  if (tb_ == nullptr) *this = Open(session.engine(), path);
}

Table::Table(const Session& session, DATA4* open, const char* file) : tb_(open) {
  if (tb_ == nullptr) *this = Open(session.engine(), session.PathOf(QLatin1String(file)));
}

Table::Table(Table&& other) noexcept
    : engine_(other.engine_),
      tb_(std::exchange(other.tb_, nullptr)),
      owned_(std::exchange(other.owned_, false)),
      failure_(std::move(other.failure_)) {}

Table& Table::operator=(Table&& other) noexcept {
  if (this != &other) {
    // Whatever this handle held is given up before it takes over; a table it owned is closed and
    // its code recorded.
    Close();
    engine_ = other.engine_;
    tb_ = std::exchange(other.tb_, nullptr);
    owned_ = std::exchange(other.owned_, false);
    failure_ = std::move(other.failure_);
  }
  return *this;
}

Table Table::Open(Engine& engine, const QString& path) {
  Table t;
  t.engine_ = &engine;
  CODE4* c = engine.code;
  // Without an engine no open is tried, and the failure is recorded as e4parm.
  t.tb_ = c != nullptr ? d4open(c, QFile::encodeName(path).constData()) : nullptr;
  t.owned_ = t.tb_ != nullptr;
  // Only owned tables enter the path map, so PathOf knows only their paths; Close removes the
  // entry again.
  if (t.owned_) engine.paths[t.tb_] = path;
  if (t.tb_ == nullptr) {
    const int code = c != nullptr ? code4errorCode(c, 0) : e4parm;
    engine.Record(code);
    t.failure_ = {Failure::kNotOpened, code, QStringLiteral("d4open"), NotOpenedText(path, FailureOf(c, code))};
  }
  return t;
}

Table Table::Borrow(DATA4* open) {
  // A borrowed handle has no engine and no ownership, so Close only forgets it.
  Table t;
  t.tb_ = open;
  return t;
}

void Table::Close() {
  // A released engine has closed its tables already.
  if (owned_) engine_->paths.erase(tb_);
  if (owned_ && engine_->code != nullptr) engine_->Record(d4close(tb_));
  tb_ = nullptr;
  owned_ = false;
}

int LockCurrent(const Session& s, DATA4* tb) {
  const int rc = d4lock(tb, d4recNo(tb));
  s.engine().Record(rc);
  // r4locked goes back as a result; any negative code throws through Check.
  if (rc == r4locked) return rc;
  return s.Check(rc, "d4lock", tb);
}

int FlushUnlock(const Session& s, DATA4* tb) {
  // A flush refused for a lock keeps the change for a retry; the unlock tries once
  // more and drops it when that fails too.
  const int flushed = s.Check(d4flush(tb), "d4flush", tb);
  const int unlocked = s.Check(d4unlock(tb), "d4unlock", tb);
  // The change counts as lost only when both the flush and the unlock were refused for a lock.
  return flushed == r4locked && unlocked == r4locked ? r4locked : 0;
}

Status AppendUnlock(const Session& s, DATA4* tb) {
  const int rc = s.Check(d4appendUnlock(tb), "d4append", tb);
  if (rc == 0) return Status::Ok();
  return Status::Of(rc == r4locked ? Failure::kLocked : Failure::kNotStored);
}

void DropLocks(DATA4* tb) { d4unlock(tb); }

Status ChangeLockedIf(const Session& s, DATA4* tb, const std::function<bool()>& unchanged,
                      const std::function<void()>& change, bool keepLocks) {
  // A refused lock changes nothing and leaves no record lock behind.
  if (LockCurrent(s, tb) == r4locked) return Status::Of(Failure::kLocked);
  // `unchanged` runs only once the lock is held, so it judges the record as locked. A record that
  // changed is given up, and its lock is released unless keepLocks asks otherwise.
  if (!unchanged()) {
    if (!keepLocks) s.Check(d4unlock(tb), "d4unlock", tb);
    return Status::Of(Failure::kChanged);
  }
  change();
  // A flush refused for a lock is tried once more by the unlock.
  if (keepLocks && s.Check(d4flush(tb), "d4flush", tb) == 0) return Status::Ok();
  if (FlushUnlock(s, tb) == r4locked) return Status::Of(Failure::kLocked);
  return Status::Ok();
}

Status ChangeLocked(const Session& s, DATA4* tb, const std::function<void()>& change) {
  return ChangeLockedIf(s, tb, [] { return true; }, change);
}

Status LockRecords(const Session& s, DATA4* tb, const std::vector<long>& records, size_t* held) {
  // Records are locked in the given order. On the first refusal every lock of the table is given
  // up and its index is reported: for records {7, 9, 12} with 12 held elsewhere, *held is 2.
  for (size_t i = 0; i < records.size(); ++i) {
    const int rc = d4lock(tb, records[i]);
    s.engine().Record(rc);
    if (rc == r4locked) {
      s.Check(d4unlock(tb), "d4unlock", tb);
      if (held != nullptr) *held = i;
      return Status::Of(Failure::kLocked);
    }
    s.Check(rc, "d4lock", tb);
  }
  return Status::Ok();
}

Status DeleteLockedRecords(const Session& s, DATA4* tb, const std::vector<long>& records,
                           const std::function<bool()>& still) {
  // A move writes the change before it; one the index lock refused stops the moves.
  int moved = 0;
  // The loop stops as soon as a move returns r4locked; the records after it are left alone.
  for (size_t i = 0; i < records.size() && moved != r4locked; ++i) {
    moved = s.Check(d4go(tb, records[i]), "d4go", tb);
    // A record is deleted only when the move landed, it is not yet deleted, and `still` accepts it
    // as read now.
    if (moved == 0 && !d4deleted(tb) && still()) s.Check(d4delete(tb), "d4delete", tb);
  }
  // Locks are given up whatever happened. kLocked is returned when either the final flush or a
  // move was refused for a lock.
  return FlushUnlock(s, tb) == r4locked || moved == r4locked ? Status::Of(Failure::kLocked) : Status::Ok();
}

Status HoldAppends(const Session& s, DATA4* tb) {
  return s.Check(d4lockAppend(tb), "d4lockAppend", tb) == 0 ? Status::Ok() : Status::Of(Failure::kLocked);
}

Status ReleaseAppends(const Session& s, DATA4* tb) {
  // The unlock stores the rows of the hold not stored yet: when it fails, none of those is.
  return s.Check(d4unlock(tb), "d4unlock", tb) == 0 ? Status::Ok() : Status::Of(Failure::kNotStored);
}

Status AppendHeld(const Session& s, DATA4* tb, size_t count, const std::function<void(size_t)>& fill,
                  size_t* appended) {
  *appended = 0;
  if (Status held = HoldAppends(s, tb); !held.ok()) return held;
  // The engine stores the held rows in batches, one inside the append that reaches its
  // bound, and a failed store loses its batch: the rows stored are those counted from
  // the first one's record on, once reading the count has stored the rest (under the
  // hold, so no other copy's rows are among them).
  size_t added = 0;
  long firstRecord = 0;
  // The engine's code when the last store failed, else 0.
  const auto countStored = [&] {
    // A negative count is the code of a failed store; reading again gives the count. For example,
    // 5 rows added from record 101 with a count of 103 give min(5, 103-101+1) = 3 rows stored.
    long records = d4recCountDo(tb);
    const int failed = records < 0 ? static_cast<int>(records) : 0;
    if (failed != 0) records = d4recCountDo(tb);
    *appended = added == 0 || records < firstRecord ? 0 : std::min(added, static_cast<size_t>(records - firstRecord + 1));
    return failed;
  };
  Status result;
  try {
    for (; added < count; ++added) {
      s.Check(d4appendStartVB(tb, 0), "d4appendStartVB", tb);
      s.Check(d4blank(tb), "d4blank", tb);
      fill(added);
      if (result = AppendUnlock(s, tb); !result.ok()) break;
      // firstRecord is taken after the first append succeeds; until then added is 0, so *appended
      // stays 0.
      if (added == 0) firstRecord = d4recNo(tb);
    }
  } catch (...) {
    // On a throw the stored rows are still counted and the hold released before the exception goes
    // on, so *appended is right for the caller.
    countStored();
    d4unlock(tb);
    throw;
  }
  const int failed = countStored();
  const int released = d4unlock(tb);
  // A failed store outranks the unlock's own code. A negative one throws through Check, and a
  // positive nonzero one gives kNotStored.
  if (s.Check(failed != 0 ? failed : released, "d4unlock", tb) != 0) return Status::Of(Failure::kNotStored);
  return result;
}

}  // namespace store
