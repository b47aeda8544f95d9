#pragma once
// What the engine surface's opaque handles hold: the settings of a CODE4, the open
// files, record buffer, position and tag cursors of a DATA4, and the per-field memo
// cache. Internal to the surface (Engine*.cpp); callers see Engine.h only.
//
// Cached: the record buffer (read on every positioning, re-read by d4lock), the
// record count (re-read when a record beyond it is asked for, on append and by
// d4recCountDo), memo contents of the current record (dropped when the position
// changes), and each tag's cursor position (re-found after any change).

#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/Cdx.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Env.h"
#include "platform/xbase/Expression.h"
#include "platform/xbase/File.h"
#include "platform/xbase/LockManager.h"
#include "platform/xbase/LockPolicy.h"
#include "platform/xbase/Memo.h"
#include "platform/xbase/Status.h"
#include "platform/xbase/Table.h"

namespace xb::engine {

// What a call was doing when a Status failed; with the Status's code it tells the code
// the call answers (ErrorOf). kLoad: the record to make current; kWriteMemo: a record's
// changed memos; kIndexFlush: a held run of a record's index changes; kReindex: every
// tag built anew; kLockIndex: the index lock for a change; kOpen: a table or memo file.
enum class Op {
  kRead, kLoad, kWrite, kWriteMemo, kIndexWrite, kIndexFlush, kReindex, kLock, kLockIndex, kOpen, kOpenIndex, kCreate
};
// The code a call doing op answers s with: 0 when s is ok, r4eof or r4locked where op
// says so, else a negative e4 code.
int ErrorOf(Op op, const Status& s);

// A closed table's memo file, kept open for the next open of the table.
struct ParkedMemo {
  std::string path;
  bool readOnly = false;
  xb::FileStamp stamp;
  std::unique_ptr<MemoFile> memo;
};

// A state a handle cannot be in ends a debug build at once (an assertion).
inline void Asserted([[maybe_unused]] bool holds) {
#ifndef NDEBUG
  if (!holds) std::terminate();
#endif
}
}  // namespace xb::engine

struct CODE4 {
  explicit CODE4(const xb::Env& e = xb::DefaultEnv()) : env(e) {}
  const xb::Env& env;  // every file's system calls, hooks and clocks
  int accessMode = 0;
  int lockEnforce = 0;
  int lockDelay = 100;
  int lockAttempts = 10;
  int readLock = 0;
  int readOnly = 0;
  int optimizeWrite = 0;
  // The last error, answered with its code (code4errorCode), with the system's error
  // number and the reason (code4errorReason) behind it.
  xb::Status error;
  int errTagName = 1;
  std::set<DATA4*> tables;
  std::unique_ptr<xb::File> session;
  std::string sessionPath;
  bool sessionExclusive = false;
  // (device, inode) of the .dbf files whose whole-file range a hold (code4holdTable)
  // keeps locked, and of their .cdx files: a hold has both to itself by flock, so the
  // engine's handles open them without a flock of their own.
  std::multiset<std::pair<uint64_t, uint64_t>> heldFiles;
  // The indexes of closed tables, for opening them again without reading them again.
  std::unique_ptr<xb::CdxShelf> indexShelf = std::make_unique<xb::CdxShelf>();
  std::vector<xb::engine::ParkedMemo> memoShelf;  // the same for memo files
  // Per table path, the stamps of the table and index files at an open that found no
  // recovery note to repair from (none, or one spent), both settled. While an open finds
  // them so, nothing was written since: a note written meanwhile changed nothing that
  // needs repair, and none is looked for.
  std::map<std::string, std::pair<xb::FileStamp, xb::FileStamp>> noNoteAt;
  // Per index path, its folder as it was when a re-index's temporary files were last
  // looked for there (RemoveCutReindexFiles): nothing was made there since.
  std::map<std::string, xb::FileStamp> sweptAt;
  // Per table path, the record count up to which this engine found every row in every
  // tag (or wrote it so, or took them as they were at its first write): rows counted
  // past it are looked at by the next write (or an open that repairs).
  std::map<std::string, uint32_t> keyedTo;

  xb::LockPolicy policy() const { return {lockAttempts, lockDelay}; }
  int Fail(int code, int why = reason4none) { return Fail(xb::Status().Because(static_cast<xb::Damage>(why)), code); }
  // Records the failure `s` as `code`, with the system's error number and the damage
  // behind it.
  int Fail(const xb::Status& s, int code) {
    error = s.Answered(code);
    return code;
  }
  // Answers s failing in op (ErrorOf); an error is recorded, r4eof and r4locked are not.
  int Answer(xb::engine::Op op, const xb::Status& s) {
    const int code = xb::engine::ErrorOf(op, s);
    return code < 0 ? Fail(s, code) : code;
  }
};

struct TAG4 {
  DATA4* data = nullptr;
  size_t index = 0;  // in the CdxIndex
  std::string name;
  std::unique_ptr<xb::Expression> key;
  std::unique_ptr<xb::Expression> filter;  // null when the tag has no FOR clause
  xb::KeyType type = xb::KeyType::kChar;
  uint16_t keyLen = 0;
  bool descending = false;
  std::unique_ptr<xb::CdxCursor> cursor;

  // The key of a record, exactly keyLen bytes; false when the FOR clause leaves it out.
  bool KeyOf(const char* record, std::string* out) const;
};

struct FIELD4 {
  DATA4* data = nullptr;
  const xb::FieldDef* def = nullptr;
  // Memo fields: the current record's memo, read on first use or assigned.
  bool memoLoaded = false;
  bool memoChanged = false;
  int memoError = 0;  // the error the memo's read gave; 0 when it was read
  std::string memo;
};

static_assert(static_cast<int>(xb::Damage::kHeader) == reason4header &&
              static_cast<int>(xb::Damage::kShortFile) == reason4shortFile &&
              static_cast<int>(xb::Damage::kUncounted) == reason4uncounted &&
              static_cast<int>(xb::Damage::kMemo) == reason4memo &&
              static_cast<int>(xb::Damage::kNoLocks) == reason4noLocks &&
              static_cast<int>(xb::Damage::kReadOnly) == reason4readOnly &&
              static_cast<int>(xb::Damage::kReadOnlyFile) == reason4readOnlyFile);

struct DATA4 {
  CODE4* code = nullptr;
  std::unique_ptr<xb::Table> table;
  std::unique_ptr<xb::MemoFile> memo;
  xb::FileStamp memoStamp;  // the memo file as it was opened
  std::unique_ptr<xb::CdxIndex> index;
  std::unique_ptr<xb::LockManager> locks;
  bool readOnly = false;
  bool denyWrite = false;  // no other handle can write: every record counts as locked
  xb::Status countDamage;  // a deny-write handle's count that does not match the file, until d4reindex
  std::vector<std::unique_ptr<FIELD4>> fields;
  std::vector<FIELD4*> memoFields;
  std::vector<std::unique_ptr<TAG4>> tags;
  TAG4* selected = nullptr;

  // Where the handle is: before its first positioning, on stored record recno, or at end
  // of file; recno is 0 but on a record. Moved by Place.
  enum class At { kNowhere, kRecord, kEof } at = At::kNowhere;
  uint32_t recno = 0;
  bool appending = false;  // the buffer is a new record, to be stored by d4append
  bool changed = false;
  bool cursorSynced = false;  // the selected tag's cursor sits on the current record
  bool readAhead = false;     // d4readAhead
  bool cachedRead = false;    // positioning from cached index pages, without the index lock
  // d4lockAppend's hold: none; held (the append, memo and index locks, until d4unlock);
  // held with the table's count the stored one. Taken only from kNone to kHeld.
  enum class Hold { kNone, kHeld, kCounted } hold = Hold::kNone;
  std::chrono::steady_clock::time_point heldSince;  // when the first held append was made
  std::unique_ptr<xb::File> note;  // the recovery note (<table>.pnd), once opened
  bool noteWritten = false;   // the note holds an operation of this handle's
  bool repairDue = false;     // a note or re-index marker was found at open and not yet repaired
  bool noteSpent = false;     // the note file holds one done with, to be emptied at close
  std::vector<uint8_t> noteBytes;  // WriteNote's encoding, its room kept for the next
  std::vector<char> rec;      // recordLen bytes and a NUL
  std::vector<char> orig;     // the record as stored, for the old keys
  std::vector<char> scratch;
  std::string key;            // scratch for keys

  void Place(At to, uint32_t n = 0) {
    xb::engine::Asserted((to == At::kRecord) == (n != 0));
    at = to, recno = n;
  }
  // The buffer is the stored one, at `to` (record n): unchanged, not new, its cursor unsynced.
  void Stored(At to, uint32_t n = 0) {
    std::memcpy(orig.data(), rec.data(), table->recordLen());
    Place(to, n);
    appending = changed = cursorSynced = false;
  }
  void Move(Hold to) {
    xb::engine::Asserted(hold != Hold::kNone || to != Hold::kCounted);
    hold = to;
  }
  int Fail(int error) { return code->Fail(error); }
  int Fail(const xb::Status& s, int error) { return code->Fail(s, error); }
  int Answer(xb::engine::Op op, const xb::Status& s) { return code->Answer(op, s); }
};

namespace xb::engine {

// A record an operation is about to change, as the recovery note names it: its
// number, its stored bytes (empty for a new record) and the bytes it is to have.
struct NoteRecord {
  uint32_t recno = 0;
  std::string old, now;
};
// An entry of a tag: the tag's index and a key.
using Entry = std::pair<size_t, std::string>;
// The entries a record's bytes give (none for empty bytes), under both delete marks:
// FOR clauses may depend on it.
void EntriesOf(DATA4* d, const std::string& bytes, std::set<Entry>* out);
// Writes the recovery note of the operation about to begin (under the exclusive index
// lock): the table's count before it and the records it changes. 0 or an error code.
int WriteNote(DATA4* d, uint32_t count, const std::vector<NoteRecord>& records);
// The same for a single append: record recno, new, to have the bytes now.
int WriteAppendNote(DATA4* d, uint32_t count, uint32_t recno, const char* now);
// Marks the note done with once the operation is done.
void ClearNote(DATA4* d);
// At close: empties a note file left done with, when the index lock can be had at once.
void CloseNote(DATA4* d);
// The door to every repair of what writes cut short left (docs/xbase.md), under the
// exclusive index lock before each write: the recovery note when the index's counter
// moved or a repair is due (a note or re-index marker found at open, or a failed
// repair), a stale re-index marker when due, then rows others left half keyed
// (RepairUnkeyed). 0 or an error code; what failed is tried again at the next write.
int RepairBeforeWrite(DATA4* d);
// Its entry at open of a writable table, after FinishCutRebuild: when a note is left, a
// re-index marker was there (marked) or the engine meets the table first, and the
// append and index locks can be had at once; else the next write's.
void RepairAtOpen(DATA4* d, bool marked);
// Keeps the engine's last error over its scope: a repair's failure is not the caller's.
struct KeptError {
  CODE4* c;
  Status error = c->error;
  ~KeptError() { c->error = error; }
};
// Renames a file beside the table at tablePath that cannot be trusted (a recovery note
// or re-index marker that makes no sense, or is no file) out of the way, to the table's
// name with its extension and ".bad" (T.pnd.bad, T.mrk.bad; or .bad2, ...), and tells
// the Env (repaired) so, with why; false when it stays.
bool SetAsideCompanion(const Env& env, const std::string& tablePath, const std::string& path, const std::string& why);
// Opens the file at path beside the table at tablePath (File::OpenBeside; with create,
// made where nothing is): something else under its name is set aside first. nullptr
// when there is none (*status says why when it could not be opened or made).
std::unique_ptr<File> OpenCompanion(const Env& env, const std::string& tablePath, const std::string& path, File::Mode mode,
                                    bool create, Status* status);
// The most rows a held batch stores at once, and so the most records a note names.
inline constexpr uint32_t kHeldRows = 256;
// Builds every tag anew from the counted records when one is not whole, or with all.
int RebuildTags(DATA4* d, bool all = false);
// Writes a changed record (memo, keys, record, header date); 0 or an error code.
// The appends held before it are written first.
int FlushRecord(DATA4* d);
// Writes the appends made under d4lockAppend since it was last called; 0 or an error
// code (the appends are then not stored). 0 too when they are counted but their live
// marks cannot be written, nor the note undone: the note's repair, at the next write,
// makes them live.
int WriteHeldAppends(DATA4* d);
// Gives up the memo and index locks of d4lockAppend (the memos not stored with a batch
// are dropped: no record points to them); the append lock goes with the others.
void ReleaseAppendHold(DATA4* d);
// Reads record n into the buffer and makes it current; 0 or an error code. `ahead`:
// through the table's read-ahead block (Table::ReadAhead).
int LoadRecord(DATA4* d, uint32_t n, bool ahead = false);
// Positions at end of file: blank buffer, recno = count + 1.
void GoEof(DATA4* d);
// Drops the memo caches of the current record.
void DropMemoCache(DATA4* d);
// May this handle change the current record's fields now? 0 or an error code. A
// buffer that is no stored record (appending, end of file, before the first
// positioning) may always change: it can only become a new record.
int CheckWritable(DATA4* d);
// Does this handle hold (or need no) lock on stored record n for changing it?
bool MayChange(const DATA4* d, uint32_t n);
// Is `file` (under any name) a .dbf whose whole-file range a hold of c keeps locked?
bool HeldByEngine(const CODE4* c, const File& file);
// Finishes what a rebuild of the table at dbfPath cut short left (code4holdTable):
// under a hold had at once, a copy of the new index begun over the old one is
// finished and the work files are removed. 0 also when the hold is busy and the index
// is whole; e4index when the index is half copied and cannot be finished now.
// *marked: whether a rebuild's marker was there.
int FinishCutRebuild(CODE4* c, const std::string& dbfPath, bool* marked);
// At open of a writable indexed table: the temporary files of a d4reindex killed
// before its rename (<index>.tmp<pid>) are removed, when nobody re-indexes the table
// now (its whole-file range can be had: the lock a re-index holds, on every computer).
void RemoveCutReindexFiles(DATA4* d);
// After a cut re-index whose copy an open finished (its marker says "stale"): every tag
// built anew from the records and the marker removed. 0 or an error code.
int RebuildIfStale(DATA4* d);
// Finishes or undoes what the recovery note names, when there is one to repair from,
// and marks it done with; 0 or an error code.
int RepairFromNote(DATA4* d);
// The size of the pieces a rebuilt index is copied over the held one in (1 MiB).
extern size_t indexCopyPiece;
// (device, inode) of an open file; zeros when fstat fails.
std::pair<uint64_t, uint64_t> IdOf(const File& file);

}  // namespace xb::engine
