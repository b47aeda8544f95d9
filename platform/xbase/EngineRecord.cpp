// The current record: loading, writing back (memo, keys, record), locks, append,
// delete, and rebuilding the tags.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/xbase/EngineState.h"
#include "platform/xbase/Number.h"
#include "platform/xbase/TableFiles.h"

using xb::Code;
using xb::File;
using xb::Status;

namespace xb::engine {

namespace {
// A held batch is stored when it has kHeldRows rows, or when its first row has been
// held this long, whichever comes first.
constexpr std::chrono::milliseconds kHeldTime{200};
}  // namespace

int ErrorOf(Op op, const Status& s) {
  // A row for each Op, a column for each Code.
  static constexpr int kCodes[][8] = {
      //                 kOk         kNotFound   kCorrupt    kIo         kLocked     kReadOnly   kInvalid    kStale
      /* kRead */       {0,          e4read,     e4data,     e4read,     e4lock,     e4readOnly, e4parm,     e4read},
      /* kLoad */       {0,          r4eof,      e4data,     e4read,     e4lock,     e4readOnly, e4parm,     e4read},
      /* kWrite */      {0,          e4write,    e4data,     e4write,    e4lock,     e4readOnly, e4parm,     e4write},
      /* kWriteMemo */  {0,          e4write,    e4data,     e4write,    r4locked,   e4readOnly, e4parm,     e4write},
      /* kIndexWrite */ {0,          e4index,    e4index,    e4write,    e4index,    e4index,    e4index,    e4index},
      /* kIndexFlush */ {0,          e4write,    e4index,    e4write,    e4lock,     e4readOnly, e4parm,     e4write},
      /* kReindex */    {0,          e4index,    e4index,    e4write,    r4locked,   e4index,    e4index,    e4index},
      /* kLock */       {0,          e4lock,     e4lock,     e4lock,     r4locked,   e4lock,     e4lock,     e4lock},
      /* kLockIndex */  {0,          e4index,    e4index,    e4lock,     r4locked,   e4index,    e4index,    e4index},
      /* kOpen */       {0,          e4open,     e4data,     e4open,     e4open,     e4open,     e4open,     e4open},
      /* kOpenIndex */  {0,          e4open,     e4index,    e4index,    e4access,   e4index,    e4index,    e4index},
      /* kCreate */     {0,          e4create,   e4create,   e4create,   e4create,   e4create,   e4parm,     e4create},
  };
  static_assert(std::size(kCodes) == size_t(Op::kCreate) + 1 && std::size(kCodes[0]) == size_t(Code::kStale) + 1);
  return kCodes[size_t(op)][size_t(s.code())];
}

void DropMemoCache(DATA4* d) {
  for (FIELD4* f : d->memoFields) {
    f->memoLoaded = false;
    f->memoChanged = false;
    f->memo.clear();
  }
}

void GoEof(DATA4* d) {
  std::memset(d->rec.data(), ' ', d->table->recordLen());
  d->Stored(DATA4::At::kEof);
  DropMemoCache(d);
}

int LoadRecord(DATA4* d, uint32_t n, bool ahead) {
  const Status s = !d->countDamage.ok() ? d->countDamage
                   : ahead              ? d->table->ReadAhead(n, d->rec.data())
                                        : d->table->ReadRecord(n, d->rec.data());
  if (!s.ok()) {
    GoEof(d);
    return d->Answer(Op::kLoad, s);
  }
  d->Stored(DATA4::At::kRecord, n);
  DropMemoCache(d);
  return 0;
}

bool MayChange(const DATA4* d, uint32_t n) {
  return d->denyWrite || !d->code->lockEnforce || d->locks->HoldsRecord(n);
}

int CheckWritable(DATA4* d) {
  if (d->readOnly) return d->Fail(e4readOnly);
  if (d->appending || d->at != DATA4::At::kRecord) return 0;
  return MayChange(d, d->recno) ? 0 : d->Fail(e4lock);
}

namespace {

// Stores the changed memos in new blocks and their block numbers in the record.
// r4locked when the memo file's lock stays busy (the memos not yet written stay
// pending).
int WriteMemos(DATA4* d) {
  for (FIELD4* f : d->memoFields) {
    if (!f->memoChanged) continue;
    uint32_t block = 0;
    const Status s = d->memo->Write(f->memo, d->code->policy(), &block);
    if (!s.ok()) return d->Answer(Op::kWriteMemo, s);
    // Right-aligned in the ten bytes of the field; blank for no block.
    char digits[10];
    const size_t n = block == 0 ? 0 : static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, block).ptr - digits);
    char* text = d->rec.data() + f->def->offset;
    std::memset(text, ' ', 10 - n);
    std::memcpy(text + 10 - n, digits, n);
    f->memoChanged = false;
  }
  return 0;
}

// Writes the memos kept back under a held append lock, before any record that points
// to them.
int StoreMemos(DATA4* d) {
  if (!d->memo) return 0;
  const Status s = d->memo->Store();
  return s.ok() ? 0 : d->Fail(s, e4write);
}

// Takes the index lock for a change with the engine's lock policy: 0, r4locked or an
// error.
int LockIndex(DATA4* d) {
  if (!d->index) return 0;
  d->index->SetLockPolicy(d->code->policy());
  // Recorded without its system error.
  const int r = ErrorOf(Op::kLockIndex, d->index->LockExclusive());
  return r < 0 ? d->Fail(r) : r;
}

void UnlockIndex(DATA4* d) {
  if (d->index) d->index->UnlockExclusive();
}

// One entry to remove from or insert into a tag.
struct KeyOp {
  size_t tag;
  std::string key;
};

// What brings every tag from the old record's keys to the new one's.
struct KeyChanges {
  std::vector<KeyOp> removals, insertions;
  bool empty() const { return removals.empty() && insertions.empty(); }
};

KeyChanges KeyOps(DATA4* d, const char* oldRec, const char* newRec) {
  KeyChanges c;
  c.insertions.reserve(d->tags.size());
  std::string oldKey, newKey;
  for (auto& t : d->tags) {
    const bool oldIn = oldRec && t->KeyOf(oldRec, &oldKey);
    const bool newIn = t->KeyOf(newRec, &newKey);
    if (oldIn == newIn && (!oldIn || oldKey == newKey)) continue;
    if (oldIn) c.removals.push_back({t->index, oldKey});
    if (newIn) c.insertions.push_back({t->index, newKey});
  }
  return c;
}

// A unique tag may lack a record's key: an equal key of another record holds its place.
bool MayLack(DATA4* d, size_t tag) { return d->index->Tag(tag).unique; }

// Is every one of the entries for record n in its tag? With error, a page the seek
// could not read is told there.
bool KeysPresent(DATA4* d, const std::vector<KeyOp>& ops, uint32_t n, Status* error = nullptr) {
  for (const KeyOp& op : ops) {
    if (MayLack(d, op.tag)) continue;
    auto c = d->index->NewCursor(op.tag);
    if (!c->SeekEntry(op.key, n) || c->RecNo() != n || c->Key() != op.key) {
      if (error) *error = c->LastStatus();
      return false;
    }
  }
  return true;
}

// Is every entry to remove in its tag? A missing one means the index does not match
// the table (another program, damage): e4index, and nothing is changed.
int CheckRemovals(DATA4* d, const std::vector<KeyOp>& removals, uint32_t n) {
  return KeysPresent(d, removals, n) ? 0 : d->Fail(e4index);
}

void RemoveInserted(DATA4* d, const std::vector<KeyOp>& inserted, uint32_t n) {
  for (const KeyOp& op : inserted) d->index->Remove(op.tag, op.key, n);
}

// Inserts the new entries of record n: all or none. *inserted gets those that were
// not there yet (an entry left by a change cut short may already be).
int InsertKeys(DATA4* d, const std::vector<KeyOp>& insertions, uint32_t n, std::vector<KeyOp>* inserted) {
  inserted->reserve(inserted->size() + insertions.size());
  for (const KeyOp& op : insertions) {
    const Status s = d->index->Insert(op.tag, op.key, n);
    if (s.ok()) {
      inserted->push_back(op);
    } else if (s.code() != Code::kInvalid || d->index->Tag(op.tag).unique) {
      RemoveInserted(d, *inserted, n);
      inserted->clear();
      // A page the system would not write (a full disk) leaves the index sound.
      return d->Answer(Op::kIndexWrite, s);
    }
  }
  return 0;
}

int RemoveKeys(DATA4* d, const std::vector<KeyOp>& removals, uint32_t n) {
  int r = 0;
  for (const KeyOp& op : removals) {
    const Status s = d->index->Remove(op.tag, op.key, n);
    if (!s.ok() && !(s.code() == Code::kNotFound && MayLack(d, op.tag))) r = d->Fail(e4index);
  }
  return r;
}

// Removes the entries a record marked deleted beyond the count may have (an append or
// batch cut short; its bytes tell which, entries that are not there are no fault).
int DropLeftoverKeys(DATA4* d, uint32_t n, const char* bytes) {
  std::set<Entry> entries;
  EntriesOf(d, std::string(bytes, d->table->recordLen()), &entries);
  for (const auto& [tag, key] : entries) {
    const Status s = d->index->Remove(tag, key, n);
    if (!s.ok() && s.code() != Code::kNotFound) return d->Fail(e4index);
  }
  return 0;
}

// Calls each(n, record) for records 1..count, read in blocks of about 1 MiB.
template <typename Each>
Status ForEachRecord(DATA4* d, uint32_t count, Each each) {
  const size_t len = d->table->recordLen();
  const uint32_t chunk = static_cast<uint32_t>(std::max<size_t>(1, (1u << 20) / len));
  std::vector<char> buf(static_cast<size_t>(std::min(chunk, std::max<uint32_t>(count, 1))) * len);
  for (uint32_t first = 1; first <= count; first += chunk) {
    const uint32_t n = std::min(chunk, count - first + 1);
    if (!d->table->file().ReadAt(d->table->header().RecordOffset(first), buf.data(), static_cast<size_t>(n) * len)) {
      return Status(Code::kCorrupt, d->table->path() + ": records are cut short");
    }
    for (uint32_t i = 0; i < n; ++i) each(first + i, buf.data() + static_cast<size_t>(i) * len);
  }
  return Status::Ok();
}

// The entries of `tags` for records 1..count.
Status GatherEntries(DATA4* d, uint32_t count, const std::vector<TAG4*>& tags, std::vector<xb::TagEntries>* entries) {
  entries->assign(tags.size(), {});
  for (size_t t = 0; t < tags.size(); ++t) {
    (*entries)[t].keys.reserve(size_t(count) * tags[t]->keyLen);
    (*entries)[t].recnos.reserve(count);
  }
  return ForEachRecord(d, count, [&](uint32_t n, const char* rec) {
    for (size_t t = 0; t < tags.size(); ++t) {
      if (!tags[t]->KeyOf(rec, &d->key)) continue;
      (*entries)[t].keys.insert((*entries)[t].keys.end(), d->key.begin(), d->key.end());
      (*entries)[t].recnos.push_back(n);
    }
  });
}

// A live record beyond the count is an append stopped after its record was made live:
// with all its keys in it is counted, never written over; without them it is damage.
// A blank one is another program's append stopped before its count: no record, the
// append writes over it.
// Records marked deleted are taken over by the appends to come: every tag is built
// anew when the cut left one unsound, their keys go, and they are blanked (still
// marked deleted).
int TakeOverLeftovers(DATA4* d) {
  const uint32_t count = d->table->recordCount(), beyond = d->table->WholeBeyondCount();
  if (beyond == 0) return 0;
  const size_t len = d->table->recordLen();
  std::string left(size_t(beyond) * len, '\0');
  const uint64_t first = d->table->header().RecordOffset(count + 1);
  if (!d->table->file().ReadAt(first, left.data(), left.size())) {
    return d->Fail(Status::System(Code::kIo, "cannot read " + d->table->path()), e4read);
  }
  if (left[0] != '*') {
    // Not all marked deleted: the only record beyond the count (CheckBeyondCount).
    if (xb::Table::Blank(left.data(), len)) return 0;
    if (!KeysPresent(d, KeyOps(d, nullptr, left.data()).insertions, count + 1)) {
      return d->Fail(Status::Corrupt(xb::Damage::kUncounted, d->table->path() + ": a live record beyond the count lacks keys"),
                     e4data);
    }
    return d->Answer(Op::kWrite, d->table->PublishAppend(count + 1));
  }
  // Records taken over before are blank: nothing of them is in the index.
  const std::string blank = "*" + std::string(len - 1, ' ');
  std::string blanks;
  for (uint32_t m = 0; m < beyond; ++m) blanks += blank;
  if (left == blanks) return 0;
  if (const int r = RebuildTags(d); r != 0) return r;
  for (uint32_t m = beyond; m > 0; --m) {
    if (const int r = DropLeftoverKeys(d, count + m, left.data() + (m - 1) * len); r != 0) return r;
  }
  // So that the appends to come need not look at them again.
  if (!d->table->file().WriteAt(first, blanks.data(), blanks.size())) {
    return d->Fail(Status::System(Code::kIo, "cannot write " + d->table->path()), e4write);
  }
  return 0;
}

// The count up to which this engine found every row keyed (CODE4::keyedTo): from
// `before` on, its own rows up to `upTo` are.
void Keyed(DATA4* d, uint32_t before, uint32_t upTo) {
  const auto it = d->code->keyedTo.find(d->table->path());
  if (it != d->code->keyedTo.end() && it->second == before) it->second = upTo;
}

// Runs op's index changes as one held run (CdxIndex::FlushBatch: every state between
// two of its page writes readable); 0 or op's error code, the run dropped then.
template <typename Change>
int HeldRun(DATA4* d, Change op) {
  d->index->BeginBatch();
  int r = op();
  if (r == 0) r = d->Answer(Op::kIndexFlush, d->index->FlushBatch());
  if (r != 0) d->index->DropBatch();
  return r;
}

// Writes the current record's change c (under the held index lock when it moves a
// key), in an order that leaves every reader right wherever it is cut short: the new
// keys, the record, then the old keys go, each key run in the order of held writes.
// In between a tag holds both; readers pass over an entry whose record does not carry
// its key, and the recovery note names the record for the next writer to tidy.
int StoreChange(DATA4* d, const KeyChanges& c) {
  const uint32_t n = d->recno;
  std::vector<KeyOp> inserted;
  int r = CheckRemovals(d, c.removals, n);
  if (r == 0 && !c.insertions.empty()) r = HeldRun(d, [&] { return InsertKeys(d, c.insertions, n, &inserted); });
  if (r != 0) return r;
  const Status s = d->table->WriteRecord(n, d->rec.data());
  if (!s.ok()) {
    if (!inserted.empty()) {
      HeldRun(d, [&] {
        RemoveInserted(d, inserted, n);
        return 0;
      });
    }
    return d->Answer(Op::kWrite, s);
  }
  if (c.removals.empty()) return 0;
  return HeldRun(d, [&] { return RemoveKeys(d, c.removals, n); });
}

// Appends the buffer under the held append and index locks: the record beyond the
// count marked deleted, its keys, the record with its own mark, then the count. Cut
// short at any point, it leaves at most that one record past the count, live only
// once all its keys are in (then counted by the next append, else taken over): a
// program that reads past the count sees the row whole or not at all, one that trusts
// the count does not see it. The keys' pages are written in an order that keeps every
// tag readable between any two writes (CdxIndex::FlushBatch).
int StoreAppend(DATA4* d, uint32_t* n) {
  // A row copied from one with a decimal comma gets the point.
  xb::RepairDecimalCommas(d->rec.data(), d->table->fields());
  Status s;
  // Under a held append lock the count this handle last read or wrote is the stored one.
  if (d->hold != DATA4::Hold::kCounted) {
    s = d->table->RefreshCount();
    // Records beyond the count are an interrupted append (one record) or batch (all
    // marked deleted), taken over by the door; others are damage, never written over.
    if (s.ok()) s = d->table->CheckBeyondCount();
    if (!s.ok()) return d->Answer(Op::kRead, s);
  }
  if (d->table->heldCount() == 0 && d->index) {
    int r = RepairBeforeWrite(d);
    if (r == 0) r = TakeOverLeftovers(d);
    if (r != 0) return r;
  }
  *n = d->table->recordCount() + d->table->heldCount() + 1;
  if (*n == 0) return d->Fail(Status(Code::kInvalid, d->table->path() + " is full"), e4write);
  const KeyChanges c = d->index ? KeyOps(d, nullptr, d->rec.data()) : KeyChanges{};
  if (d->hold != DATA4::Hold::kNone) {
    // Kept until WriteHeldAppends: the keys in the index's memory, the record here.
    if (d->index) d->index->BeginBatch();
    std::vector<KeyOp> inserted;
    if (const int r = InsertKeys(d, c.insertions, *n, &inserted); r != 0) return r;
    d->table->Hold(d->rec.data());
    if (d->table->heldCount() == 1) d->heldSince = d->code->env.now();
    // Held no longer than that: other programs wait for the index meanwhile.
    if (d->table->heldCount() >= kHeldRows || d->code->env.now() - d->heldSince >= kHeldTime) {
      return WriteHeldAppends(d);
    }
    return 0;
  }
  // The note names the record and its bytes: cut short, the next writer removes the
  // entries they gave that the record no longer carries, also once another program
  // has counted the record and written its own row over it.
  if (d->index) {
    if (const int r = WriteAppendNote(d, d->table->recordCount(), *n, d->rec.data()); r != 0) return r;
  }
  // A failure is reported to the caller, not finished by the next writer: the note goes.
  const auto failed = [d](int r) {
    ClearNote(d);
    return r;
  };
  const char mark = d->rec[0];
  d->rec[0] = '*';
  s = d->table->StageAppend(d->rec.data(), n);
  d->rec[0] = mark;
  if (!s.ok()) return failed(d->Answer(Op::kWrite, s));
  std::vector<KeyOp> inserted;
  if (d->index) {
    d->index->BeginBatch();
    int r = InsertKeys(d, c.insertions, *n, &inserted);
    if (r == 0) r = d->Answer(Op::kIndexFlush, d->index->FlushBatch());
    if (r != 0) {
      d->index->DropBatch();
      return failed(r);
    }
  }
  if (mark != '*') s = d->table->StageAppend(d->rec.data(), n);
  if (s.ok()) s = d->table->PublishAppend(*n);
  if (s.ok()) Keyed(d, *n - 1, *n);
  // The note stays: a note of a finished append is told from one cut short by the record
  // it names (Finished in EngineNote.cpp), and cleared by the next reader or at close.
  if (s.ok()) return 0;
  // Marked deleted again before its keys go: a live record past the count has its keys.
  d->rec[0] = '*';
  if (mark == '*' || d->table->StageAppend(d->rec.data(), n).ok()) RemoveInserted(d, inserted, *n);
  d->rec[0] = mark;
  return failed(d->Answer(Op::kWrite, s));
}

// Drops the current record's changes that were not written: the stored record is
// current again.
void DropChanges(DATA4* d) {
  std::memcpy(d->rec.data(), d->orig.data(), d->table->recordLen());
  d->changed = false;
  DropMemoCache(d);
}

// A row counted past those this engine found keyed that lacks an entry of a tag is
// another program's append stopped among its keys, unless a writer still holds the row
// or the append lock (looked at again at the next write): every tag is built anew.
int RepairUnkeyed(DATA4* d) {
  if (Status s = d->table->RefreshCount(); !s.ok()) return d->Answer(Op::kRead, s);
  // Of the rows as this engine first finds them, the newest few are looked at (another
  // program appends at the end): looking at all costs a first save more than it may.
  constexpr uint32_t kNewest = 2;
  const uint32_t count = d->table->recordCount();
  uint32_t& keyed = d->code->keyedTo.try_emplace(d->table->path(), count - std::min(count, kNewest)).first->second;
  if (keyed >= count) {  // none new (fewer: the file was rewritten, a pack)
    keyed = count;
    return 0;
  }
  const size_t len = d->table->recordLen();
  std::string rows(size_t(count - keyed) * len, '\0');
  if (!d->table->file().ReadAt(d->table->header().RecordOffset(keyed + 1), rows.data(), rows.size())) {
    return d->Fail(Status::System(Code::kIo, "cannot read " + d->table->path()), e4read);
  }
  uint32_t lacking = 0;
  for (uint32_t n = keyed + 1; n <= count && !lacking; ++n) {
    Status error;
    if (KeysPresent(d, KeyOps(d, nullptr, rows.data() + size_t(n - keyed - 1) * len).insertions, n, &error)) continue;
    // Damage the seek met is the write's to report, never a cause to rebuild.
    if (!error.ok()) return d->Answer(Op::kIndexWrite, error);
    lacking = n;
  }
  if (lacking) {
    // A writer that holds the row, or is appending, may still be writing its keys.
    const File& dbf = d->table->file();
    if (dbf.Probe(xb::LockManager::RecordLockOffset(lacking), 1, true) != File::LockResult::kOk ||
        dbf.Probe(xb::LockManager::kAppendLock, 1, true) != File::LockResult::kOk) {
      return 0;
    }
    // Whoever stopped there may have left its other rows' entries half changed too.
    if (const int r = RebuildTags(d, true); r != 0) return r;
    d->code->env.Repaired(d->table->path(), "every tag built anew: row " + std::to_string(lacking) +
                                                " was missing from some tags (another program stopped among its keys)");
  }
  keyed = count;
  return 0;
}

}  // namespace

// When a cut left a tag unsound (a split stopped between its writes, or another program
// that met it stopped there), or with all, builds every tag anew from the counted
// records: whoever stopped inside one tag may have left its row as it was in others.
int RebuildTags(DATA4* d, bool all) {
  const auto whole = [d](const auto& t) { return d->index->CheckTag(t->index, true).ok(); };
  if (!all && std::all_of(d->tags.begin(), d->tags.end(), whole)) return 0;
  std::vector<TAG4*> tags;
  for (auto& t : d->tags) tags.push_back(t.get());
  // A live record just past the count is an append stopped after all its keys were
  // written, counted by the next append (TakeOverLeftovers): its keys stay.
  uint32_t upTo = d->table->recordCount();
  char mark = '*';
  if (d->table->WholeBeyondCount() > 0 && d->table->file().ReadAt(d->table->header().RecordOffset(upTo + 1), &mark, 1) &&
      mark != '*' && !d->table->BlankAt(upTo + 1)) {
    ++upTo;
  }
  std::vector<xb::TagEntries> entries;
  Status s = GatherEntries(d, upTo, tags, &entries);
  for (size_t i = 0; s.ok() && i < tags.size(); ++i) s = d->index->RebuildTag(tags[i]->index, std::move(entries[i]));
  return d->Answer(Op::kIndexWrite, s);
}

int RepairBeforeWrite(DATA4* d) {
  if (!d->index) return 0;
  const bool moved = d->index->TakeCounterMoved(), due = std::exchange(d->repairDue, false);
  int r = moved || due ? RepairFromNote(d) : 0;
  if (r == 0 && due) r = RebuildIfStale(d);
  if (r == 0) r = RepairUnkeyed(d);
  if (r != 0) d->repairDue = true;
  return r;
}

void ReleaseAppendHold(DATA4* d) {
  if (d->hold == DATA4::Hold::kNone) return;
  if (d->memo) d->memo->Release();
  UnlockIndex(d);
  d->Move(DATA4::Hold::kNone);
}

int WriteHeldAppends(DATA4* d) {
  const uint32_t held = d->table->heldCount();
  if (held == 0) return 0;
  // Their memos first (no record points to them yet), then the order of a single
  // append, for all of them at once: the records marked deleted, the keys, the count,
  // then the records with their own marks. Cut short before the count, the next append
  // takes the records over; after it, the note tells the next writer to give them their
  // marks.
  Status s = d->memo ? d->memo->Store() : Status::Ok();
  const uint32_t count = d->table->recordCount();
  std::vector<NoteRecord> records;
  if (s.ok() && d->index) {
    records.resize(held);
    for (uint32_t i = 0; i < held; ++i) {
      records[i].recno = d->table->heldFirst() + i;
      records[i].now.assign(d->table->heldRecord(i), d->table->recordLen());
    }
    if (const int r = WriteNote(d, count, records); r != 0) {
      d->table->DropHeld();
      d->index->DropBatch();
      d->Move(DATA4::Hold::kHeld);
      return r;
    }
  }
  if (s.ok()) s = d->table->WriteHeld(true);
  if (s.ok() && d->index) s = d->index->FlushBatch();
  bool counted = false;
  if (s.ok()) s = d->table->PublishHeld();
  if (s.ok()) {
    counted = true;
    s = d->table->WriteHeld(false);
  }
  d->table->DropHeld();
  if (s.ok()) {
    Keyed(d, count, count + held);
    ClearNote(d);
    return 0;
  }
  if (d->index && !counted) d->index->DropBatch();
  d->Move(DATA4::Hold::kHeld);
  if (counted && d->index) {
    {
      const KeptError kept{d->code};
      // Counted with their keys, the records are stored once their marks are written
      // (their note's repair): now, if the disk allows.
      d->repairDue = true;
      if (RepairBeforeWrite(d) == 0) return 0;
      // Else the failure stands, and so must the rows: they stay counted, marked
      // deleted, and their keys leave the tags that hold live rows only (now, or at the
      // next write, which would otherwise make them live).
      for (NoteRecord& r : records) r.now[0] = '*';
      // Unwritten, the note that makes them live stands: the next writer does, so they are stored.
      if (WriteNote(d, count, records) != 0) return 0;
    }
    RepairBeforeWrite(d);  // the note's repair stays due
  }
  return d->Answer(Op::kIndexFlush, s);
}

int FlushRecord(DATA4* d) {
  if (!d->changed || d->appending) return 0;
  if (d->at != DATA4::At::kRecord) {
    // A buffer that is no stored record has nowhere to go but d4append.
    d->changed = false;
    return 0;
  }
  if (d->readOnly || !MayChange(d, d->recno)) {
    // Changes that may not be written are dropped, so the error does not stick.
    DropChanges(d);
    return d->Fail(d->readOnly ? e4readOnly : e4lock);
  }
  int r = WriteHeldAppends(d);
  if (r == 0) r = WriteMemos(d);
  if (r == 0) r = StoreMemos(d);
  // A number left with a decimal comma is written with its point: the same number.
  xb::RepairDecimalCommas(d->rec.data(), d->table->fields());
  // A change that moves no key leaves the index alone, unlocked; a record whose bytes
  // are as stored moves none.
  const bool same = std::memcmp(d->orig.data(), d->rec.data(), d->table->recordLen()) == 0;
  const KeyChanges c = d->index && !same ? KeyOps(d, d->orig.data(), d->rec.data()) : KeyChanges{};
  if (r == 0 && !c.empty()) {
    r = LockIndex(d);
    if (r == 0) {
      r = RepairBeforeWrite(d);
      const size_t len = d->table->recordLen();
      if (r == 0) r = WriteNote(d, d->table->recordCount(), {{d->recno, std::string(d->orig.data(), len), std::string(d->rec.data(), len)}});
      if (r == 0) r = StoreChange(d, c);
      if (r == 0) ClearNote(d);
      UnlockIndex(d);
    }
  } else if (r == 0) {
    r = StoreChange(d, c);
  }
  if (r == 0) {
    d->Stored(DATA4::At::kRecord, d->recno);
  } else if (r != r4locked) {
    // Nothing of the change was stored; it is dropped and the error says so. A busy
    // lock keeps it for the caller's retry.
    DropChanges(d);
  }
  return r;
}

}  // namespace xb::engine

using namespace xb::engine;

bool TAG4::KeyOf(const char* record, std::string* out) const {
  if (filter && !filter->EvalBool(record)) return false;
  if (type == xb::KeyType::kNumeric) {
    *out = xb::EncodeNumericKey(key->EvalNumber(record));
  } else {
    out->clear();
    key->EvalChar(record, out);
    out->resize(keyLen, ' ');
  }
  return true;
}

long d4recNo(DATA4* d) {
  if (!d) return e4parm;
  if (d->appending) return 0;
  if (d->at == DATA4::At::kEof) return static_cast<long>(d->table->recordCount()) + 1;
  return d->recno;
}

long d4recCountDo(DATA4* d) {
  if (!d) return e4parm;
  if (const int r = WriteHeldAppends(d); r != 0) return r;
  if (Status s = d->table->RefreshCount(); !s.ok()) return d->Answer(Op::kRead, s);
  return d->table->recordCount();
}

int d4lock(DATA4* d, long recno) {
  if (!d) return e4parm;
  if (recno < 1 || recno > static_cast<long>(xb::LockManager::kMaxLockableRecord)) return r4entry;
  if (const int r = WriteHeldAppends(d); r != 0) return r;
  const auto n = static_cast<uint32_t>(recno);
  if (n > d->table->recordCount()) {
    if (Status s = d->table->RefreshCount(); !s.ok()) return d->Answer(Op::kRead, s);
    if (n > d->table->recordCount()) return r4entry;
  }
  if (!d->denyWrite) {
    const File::LockResult r = d->locks->LockRecord(n, d->code->policy());
    if (r == File::LockResult::kBusy) return r4locked;
    if (r != File::LockResult::kOk) return d->Fail(e4lock);
  }
  // Another user may have changed the record before we had the lock.
  if (d->at == DATA4::At::kRecord && n == d->recno && !d->appending && !d->changed) return LoadRecord(d, n);
  return 0;
}

int d4unlock(DATA4* d) {
  if (!d) return e4parm;
  // A change that could not be written (r4locked) is dropped with the locks.
  const int held = WriteHeldAppends(d);
  const int r = FlushRecord(d);
  if (r != 0) DropChanges(d);
  ReleaseAppendHold(d);
  d->locks->UnlockAll();
  return held != 0 ? held : r;
}

int d4flush(DATA4* d) {
  if (!d) return e4parm;
  return FlushRecord(d);
}

int d4appendStartVB(DATA4* d, int useMemoEntries) {
  if (!d) return e4parm;
  int r = FlushRecord(d);
  if (r != 0) return r;
  if (d->readOnly) return d->Fail(e4readOnly);
  for (FIELD4* f : d->memoFields) {
    if (useMemoEntries && d->at != DATA4::At::kEof) {
      f4memoLenVB(f);  // loads the current memo, to be copied into new blocks
    } else {
      f->memo.clear();
      f->memoLoaded = true;
      f->memoError = 0;
    }
    f->memoChanged = true;
  }
  d->rec[0] = ' ';
  d->appending = true;
  d->changed = true;
  d->Place(DATA4::At::kNowhere);
  d->cursorSynced = false;
  return 0;
}

int d4blank(DATA4* d) {
  if (!d) return e4parm;
  const int r = CheckWritable(d);
  if (r < 0) return r;
  std::memset(d->rec.data() + 1, ' ', d->table->recordLen() - 1u);
  for (FIELD4* f : d->memoFields) {
    f->memo.clear();
    f->memoLoaded = true;
    f->memoError = 0;
    f->memoChanged = true;
  }
  d->changed = true;
  return 0;
}

namespace {

// d4append; keepLocked: the new record stays locked by this handle.
int Append(DATA4* d, bool keepLocked) {
  if (!d) return e4parm;
  if (d->readOnly) return d->Fail(e4readOnly);
  if (!d->appending) {
    // The buffer as it stands becomes the new record; the record it was read from
    // keeps its stored contents, and its memos are copied into new blocks.
    for (FIELD4* f : d->memoFields) {
      if (!f->memoChanged) f4memoLenVB(f);
      f->memoChanged = true;
    }
    d->rec[0] = ' ';
    d->appending = true;
    d->changed = true;
    d->cursorSynced = false;
  }
  const File::LockResult lr = d->locks->LockAppend(d->code->policy());
  if (lr == File::LockResult::kBusy) return r4locked;
  if (lr != File::LockResult::kOk) return d->Fail(e4lock);
  // Until it is stored the new record stays pending: a failed d4append may be retried.
  int r = WriteMemos(d);
  if (r == 0) r = LockIndex(d);
  uint32_t n = 0;
  if (r == 0) {
    r = StoreAppend(d, &n);
    UnlockIndex(d);
  }
  if (d->hold != DATA4::Hold::kNone) d->Move(r == 0 ? DATA4::Hold::kCounted : DATA4::Hold::kHeld);
  if (r == 0) {
    // Kept locked until d4unlock or d4close, it may still be changed under lock
    // enforcement.
    if (keepLocked && !d->denyWrite) d->locks->LockRecord(n, xb::LockPolicy{1, 0});
    d->Stored(DATA4::At::kRecord, n);
  }
  if (d->hold == DATA4::Hold::kNone) d->locks->UnlockAppend();
  return r;
}

}  // namespace

int d4append(DATA4* d) { return Append(d, true); }

int d4appendUnlock(DATA4* d) {
  const int r = Append(d, false);
  if (r == 0 && d->hold == DATA4::Hold::kNone) d->locks->UnlockAll();
  return r;
}

int d4lockAppend(DATA4* d) {
  if (!d) return e4parm;
  if (d->readOnly) return d->Fail(e4readOnly);
  if (d->hold != DATA4::Hold::kNone) return 0;
  const File::LockResult lr = d->locks->LockAppend(d->code->policy());
  if (lr == File::LockResult::kBusy) return r4locked;
  if (lr != File::LockResult::kOk) return d->Fail(e4lock);
  int r = LockIndex(d);
  if (r == 0 && d->memo) {
    r = d->Answer(Op::kLock, d->memo->Hold(d->code->policy()));
    if (r != 0) UnlockIndex(d);
  }
  if (r != 0) {
    d->locks->UnlockAppend();
    return r;
  }
  d->Move(DATA4::Hold::kHeld);
  return 0;
}

int d4delete(DATA4* d) {
  if (!d) return e4parm;
  const int r = CheckWritable(d);
  if (r < 0) return r;
  if (d->rec[0] != '*') {
    d->rec[0] = '*';
    d->changed = true;
  }
  return 0;
}

int d4deleted(DATA4* d) { return d && d->rec[0] == '*' ? 1 : 0; }

int d4reindex(DATA4* d) {
  if (!d) return e4parm;
  int r = WriteHeldAppends(d);
  if (r == 0) r = FlushRecord(d);
  if (r != 0) return r;
  if (d->readOnly) return d->Fail(e4readOnly);
  if (!d->index) return 0;
  ReleaseAppendHold(d);
  const File::LockResult lr = d->locks->LockFile(d->code->policy());
  if (lr == File::LockResult::kBusy) return r4locked;
  if (lr != File::LockResult::kOk) return d->Fail(e4lock);
  // A held batch cut after its count gets its marks first; the tags are built anew anyway.
  if (LockIndex(d) == 0) {
    RepairBeforeWrite(d);
    UnlockIndex(d);
  }
  // No append is under way: every whole record in the file counts.
  Status s = d->table->RepairCount();
  if (s.ok()) d->countDamage = Status::Ok();
  std::vector<TAG4*> tags;
  for (auto& t : d->tags) tags.push_back(t.get());
  std::vector<xb::TagEntries> entries;
  if (s.ok()) s = GatherEntries(d, d->table->recordCount(), tags, &entries);
  // A file the system would not write (a full disk) is e4write with its reason.
  r = s.ok() ? d->Answer(Op::kReindex, d->index->RebuildAll(std::move(entries))) : d->Answer(Op::kRead, s);
  d->locks->UnlockAll();
  if (r != 0) return r;
  d->cursorSynced = false;
  r = d4top(d);
  return r < 0 ? r : 0;
}
