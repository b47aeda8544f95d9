// The recovery note beside a table (<table>.pnd): what a key change, delete, recall,
// append or held batch is about to write, written whole before its first write and its
// magic zeroed after its last (the file is emptied at close). A single append's is left
// (its record tells it finished), to spare every append a write. A writer stopped in
// between leaves it; the next writer of the table (of this engine, also after another
// program wrote meanwhile) finishes or undoes what it names, through the one door to
// every repair of what a cut write left (at the end of this file).
//
// Nothing here is synced: a killed process leaves its writes in the system's cache,
// where every later reader finds them in the order they were made, and the table's
// and index's own writes are not synced either. A note that lost its tail (a machine
// that stopped mid-write) fails its checksum and is ignored, or its length and is set
// aside: nothing was written after it before it was whole. A note that makes no sense
// otherwise (fields it cannot have, more records than a held batch, or no note file of
// its own: a link, a folder) is set aside too, never trusted nor emptied.
//
// Layout, little-endian: magic (8 bytes), the whole note's length (4), the table's
// record count before the operation (4), the record length (4), the number of records
// (4); per record its number (4), 1 when its old bytes follow (1), the old bytes, the
// new bytes; then a checksum (4, FNV-1a of everything before it).
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/Bytes.h"
#include "platform/xbase/EngineState.h"
#include "platform/xbase/TableFiles.h"

using xb::Code;
using xb::File;
using xb::Status;

namespace xb::engine {

namespace {

constexpr char kMagic[8] = {'X', 'B', 'N', 'O', 'T', 'E', '0', '1'};
constexpr size_t kHead = sizeof kMagic + 16;

// FNV-1a of n bytes, going on from h.
uint32_t Checksum(const uint8_t* p, size_t n, uint32_t h = 2166136261u) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

struct Note {
  uint32_t count = 0;
  std::vector<NoteRecord> records;
};

std::string NotePath(const DATA4* d) { return xb::CompanionPath(d->table->path(), "pnd"); }

// Opens the note file when it is there (or, with create, makes it); false when there is
// none. Something else in its place (a link, a folder, a pipe) is set aside first.
bool OpenNote(DATA4* d, bool create) {
  if (d->note) return true;
  Status s;
  d->note = OpenCompanion(d->code->env, d->table->path(), NotePath(d), File::Mode::kReadWrite, create, &s);
  return d->note != nullptr;
}

enum class Read { kNone, kNote, kBad };

// A file's first `end` bytes read through a window of at most 64 KiB: a note of a few
// records takes one read.
class Pieces {
 public:
  Pieces(const File& f, uint64_t end) : f_(f), end_(end) {}
  void Limit(uint64_t end) { end_ = end; }
  // The bytes from off (before the end) that the window holds, loaded when it holds
  // none: their count (0 when they cannot be read), at *data.
  size_t At(uint64_t off, const uint8_t** data) {
    if (off < at_ || off >= at_ + window_.size()) {
      window_.resize(static_cast<size_t>(std::min<uint64_t>(kPiece, end_ - off)));
      at_ = off;
      if (!f_.ReadAt(off, window_.data(), window_.size())) window_.clear();
    }
    *data = window_.data() + (off - at_);
    return static_cast<size_t>(std::min<uint64_t>(at_ + window_.size(), end_) - off);
  }
  // n bytes at off into out; false when they lie past the end or cannot be read.
  bool Read(uint64_t off, void* out, size_t n) {
    if (off + n > end_) return false;
    for (auto* p = static_cast<uint8_t*>(out); n > 0;) {
      const uint8_t* data;
      const size_t k = std::min(n, At(off, &data));
      if (k == 0) return false;
      std::memcpy(p, data, k);
      p += k, off += k, n -= k;
    }
    return true;
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  const File& f_;
  uint64_t end_;
  uint64_t at_ = 0;
  std::vector<uint8_t> window_;
};

// The note f holds, for records of recordLen bytes: kNote; kNone when it is empty, spent
// or cut short (its checksum fails); kBad, saying why, when it makes no sense. Its head
// bounds what it may hold (the records of one held batch) before more is read.
Read ParseNote(const File& f, size_t recordLen, Note* note, std::string* why) {
  const auto bad = [why](std::string what) {
    *why = std::move(what);
    return Read::kBad;
  };
  const uint64_t size = f.Size();
  Pieces in(f, size);
  uint8_t head[kHead];
  if (size < kHead + 4 || !in.Read(0, head, kHead) || std::memcmp(head, kMagic, sizeof kMagic) != 0) return Read::kNone;
  const uint32_t length = GetLE32(head + 8);
  if (length < kHead + 4 || length > size) {
    return bad("it gives a length of " + std::to_string(length) + " bytes in a file of " + std::to_string(size));
  }
  const size_t len = GetLE32(head + 16), n = GetLE32(head + 20);
  if (len != recordLen) {
    return bad("its records have " + std::to_string(len) + " bytes, the table's " + std::to_string(recordLen));
  }
  if (n > kHeldRows) return bad("it names " + std::to_string(n) + " records");
  const char* overrun = "its records do not fill its length";
  const uint64_t body = length - kHead - 4;
  if (body < n * (5 + len) || body > n * (5 + 2 * len)) return bad(overrun);
  // The checksum over every byte before it.
  in.Limit(length);
  uint32_t sum = Checksum(nullptr, 0);
  for (uint64_t at = 0; at < length - 4;) {
    const uint8_t* data;
    const size_t k = static_cast<size_t>(std::min<uint64_t>(in.At(at, &data), length - 4 - at));
    if (k == 0) return Read::kNone;
    sum = Checksum(data, k, sum);
    at += k;
  }
  uint8_t stored[4];
  if (!in.Read(length - 4, stored, sizeof stored) || sum != GetLE32(stored)) return Read::kNone;
  note->count = GetLE32(head + 12);
  uint64_t at = kHead;
  const auto take = [&](void* out, size_t k) {
    at += k;
    return at <= length - 4 && in.Read(at - k, out, k);
  };
  for (size_t i = 0; i < n; ++i) {
    uint8_t rec[5];
    if (!take(rec, sizeof rec) || rec[4] > 1) return bad(overrun);
    NoteRecord r;
    r.recno = GetLE32(rec);
    if (rec[4] != 0) r.old.resize(len);
    r.now.resize(len);
    if ((rec[4] != 0 && !take(r.old.data(), len)) || !take(r.now.data(), len)) return bad(overrun);
    note->records.push_back(std::move(r));
  }
  return at == length - 4 ? Read::kNote : bad(overrun);
}

// The note as the file holds it: false when there is none to repair from. One that
// makes no sense is set aside.
bool ReadNote(DATA4* d, Note* note) {
  // Another handle may have set aside the file this one has open.
  xb::FileStamp at;
  if (d->note && (!xb::FileStamp::At(NotePath(d), &at) || std::make_pair(at.dev, at.ino) != IdOf(*d->note))) {
    d->note.reset();
  }
  if (!OpenNote(d, false)) return false;
  std::string why;
  const Read r = ParseNote(*d->note, d->table->recordLen(), note, &why);
  if (r == Read::kBad) {
    d->note.reset();
    d->noteWritten = d->noteSpent = false;
    SetAsideCompanion(d->code->env, d->table->path(), NotePath(d), why);
  }
  return r == Read::kNote;
}

bool HasEntry(DATA4* d, const Entry& e, uint32_t n) {
  auto c = d->index->NewCursor(e.first);
  return c->SeekEntry(e.second, n) && c->RecNo() == n && c->Key() == e.second;
}

// Puts every record the note names right: a held batch cut after its count gets the
// marks it was to have; every tag is built anew when one is not whole; then each named
// record's entries are those of its bytes as they stand (counted, or live past the count).
int Repair(DATA4* d, const Note& note) {
  if (Status s = d->table->RefreshCount(); !s.ok()) return d->Answer(Op::kRead, s);
  const uint32_t count = d->table->recordCount();
  const size_t len = d->table->recordLen();
  std::vector<std::string> current(note.records.size());
  int marked = 0;
  for (size_t i = 0; i < note.records.size(); ++i) {
    const NoteRecord& r = note.records[i];
    std::string& cur = current[i];
    cur.resize(len);
    const uint64_t off = d->table->header().RecordOffset(r.recno);
    if (r.recno == 0 || !d->table->file().ReadAt(off, cur.data(), len)) {
      cur.clear();
      continue;
    }
    // A new record counted but still marked deleted: the batch's last write was lost.
    if (r.old.empty() && r.recno <= count && cur[0] == '*' && r.now[0] != '*' &&
        cur.compare(1, len - 1, r.now, 1, len - 1) == 0) {
      if (!d->table->file().WriteAt(off, r.now.data(), 1)) {
        return d->Fail(Status::System(Code::kIo, "cannot write " + d->table->path()), e4write);
      }
      cur[0] = r.now[0];
      ++marked;
    }
  }
  if (marked) d->table->DropAhead();
  if (const int r = RebuildTags(d); r != 0) return r;
  std::vector<std::pair<Entry, uint32_t>> removals, insertions;
  for (size_t i = 0; i < note.records.size(); ++i) {
    const NoteRecord& r = note.records[i];
    const std::string& cur = current[i];
    std::set<Entry> named, keep;
    EntriesOf(d, r.old, &named);
    EntriesOf(d, r.now, &named);
    const bool counted = !cur.empty() && r.recno <= count;
    if (counted || (!cur.empty() && cur[0] != '*')) {
      std::string key;
      for (auto& t : d->tags) {
        if (t->KeyOf(cur.data(), &key)) keep.emplace(t->index, key);
      }
    }
    for (const Entry& e : named) {
      if (keep.count(e) == 0) removals.push_back({e, r.recno});
    }
    if (!counted) continue;
    for (const Entry& e : keep) {
      if (!d->index->Tag(e.first).unique && !HasEntry(d, e, r.recno)) insertions.push_back({e, r.recno});
    }
  }
  // In two held runs, as a key change writes them: the entries to add, then those to go.
  for (const bool insert : {true, false}) {
    const auto& ops = insert ? insertions : removals;
    if (ops.empty()) continue;
    d->index->BeginBatch();
    for (const auto& [e, n] : ops) {
      const Status s = insert ? d->index->Insert(e.first, e.second, n) : d->index->Remove(e.first, e.second, n);
      if (!s.ok() && s.code() != (insert ? Code::kInvalid : Code::kNotFound)) {
        d->index->DropBatch();
        return d->Answer(Op::kIndexWrite, s);
      }
    }
    if (Status s = d->index->FlushBatch(); !s.ok()) return d->Answer(Op::kIndexWrite, s);
  }
  if (d->code->env.repaired) {
    std::string what = "finished an operation cut short on " + std::to_string(note.records.size()) + " record(s)";
    if (marked) what += ", " + std::to_string(marked) + " stored record(s) made live";
    if (!removals.empty()) what += ", " + std::to_string(removals.size()) + " stale index entries removed";
    if (!insertions.empty()) what += ", " + std::to_string(insertions.size()) + " index entries added";
    d->code->env.Repaired(d->table->path(), what);
  }
  return 0;
}

// Runs f under the exclusive index lock, when that can be had at once.
template <typename F>
void AtOnce(DATA4* d, F f) {
  d->index->SetLockPolicy(xb::LockPolicy{1, 0});
  if (d->index->LockExclusive().ok()) f(), d->index->UnlockExclusive();
  d->index->SetLockPolicy(d->code->policy());
}

// A single append's note left by an append that was finished (a note is not cleared
// after an append, to spare it a write): its record counted and holding its bytes.
// Marked deleted, the bytes are those the append writes first, so such a note is not
// taken for finished.
bool Finished(DATA4* d, const Note& note) {
  if (note.records.size() != 1 || !note.records[0].old.empty() || note.records[0].now[0] == '*') return false;
  const NoteRecord& r = note.records[0];
  if (!d->table->RefreshCount().ok() || r.recno == 0 || r.recno > d->table->recordCount()) return false;
  std::string cur(d->table->recordLen(), '\0');
  return d->table->file().ReadAt(d->table->header().RecordOffset(r.recno), cur.data(), cur.size()) && cur == r.now;
}

}  // namespace

namespace {

constexpr size_t kKeptNoteBytes = 16 * 1024;

// The note's head into bytes (emptied first), for records records of len bytes.
void BeginNote(std::vector<uint8_t>* bytes, uint32_t count, size_t len, size_t records) {
  bytes->assign(kHead, 0);
  std::memcpy(bytes->data(), kMagic, sizeof kMagic);
  PutLE32(bytes->data() + 12, count);
  PutLE32(bytes->data() + 16, static_cast<uint32_t>(len));
  PutLE32(bytes->data() + 20, static_cast<uint32_t>(records));
}

void AddRecord(std::vector<uint8_t>* bytes, uint32_t recno, std::string_view old, std::string_view now) {
  uint8_t head[5];
  PutLE32(head, recno);
  head[4] = old.empty() ? 0 : 1;
  bytes->insert(bytes->end(), head, head + sizeof head);
  bytes->insert(bytes->end(), old.begin(), old.end());
  bytes->insert(bytes->end(), now.begin(), now.end());
}

// The length and checksum, then the one write of the whole note.
int FinishNote(DATA4* d, std::vector<uint8_t>* bytes) {
  PutLE32(bytes->data() + 8, static_cast<uint32_t>(bytes->size() + 4));
  uint8_t sum[4];
  PutLE32(sum, Checksum(bytes->data(), bytes->size()));
  bytes->insert(bytes->end(), sum, sum + sizeof sum);
  const bool written = OpenNote(d, true) && d->note->WriteAt(0, bytes->data(), bytes->size());
  // A held batch's note is kept no longer than it is written.
  if (bytes->capacity() > kKeptNoteBytes) *bytes = {};
  if (!written) return d->Fail(Status::System(Code::kIo, "cannot write " + NotePath(d)), e4write);
  d->noteWritten = true;
  return 0;
}

}  // namespace

void EntriesOf(DATA4* d, const std::string& bytes, std::set<Entry>* out) {
  if (bytes.empty()) return;
  std::string rec = bytes, key;
  for (const char mark : {' ', '*'}) {
    rec[0] = mark;
    for (auto& t : d->tags) {
      if (t->KeyOf(rec.data(), &key)) out->emplace(t->index, key);
    }
  }
}

int WriteNote(DATA4* d, uint32_t count, const std::vector<NoteRecord>& records) {
  std::vector<uint8_t>& bytes = d->noteBytes;
  const size_t len = d->table->recordLen();
  BeginNote(&bytes, count, len, records.size());
  for (const NoteRecord& r : records) AddRecord(&bytes, r.recno, r.old, r.now);
  return FinishNote(d, &bytes);
}

int WriteAppendNote(DATA4* d, uint32_t count, uint32_t recno, const char* now) {
  std::vector<uint8_t>& bytes = d->noteBytes;
  const size_t len = d->table->recordLen();
  BeginNote(&bytes, count, len, 1);
  AddRecord(&bytes, recno, {}, std::string_view(now, len));
  return FinishNote(d, &bytes);
}

void ClearNote(DATA4* d) {
  if (!d->noteWritten || !d->note) return;
  // Its magic overwritten, which costs the system far less than emptying the file (at
  // every append); CloseNote empties it. Left as it is when this fails: the next
  // writer repairs what is already whole.
  static constexpr uint8_t kSpent[sizeof kMagic] = {};
  if (d->note->WriteAt(0, kSpent, sizeof kSpent)) d->noteWritten = false, d->noteSpent = true;
}

void CloseNote(DATA4* d) {
  if ((!d->noteSpent && !d->noteWritten) || !d->note || !d->index) return;
  d->noteSpent = d->noteWritten = false;
  // Another writer's note is written under the index lock: one there now is whole, and
  // emptied when it is done with or a finished append's.
  AtOnce(d, [d] {
    Note note;
    if ((!ReadNote(d, &note) || Finished(d, note)) && d->note) d->note->Truncate(0);
  });
}

std::unique_ptr<File> OpenCompanion(const Env& env, const std::string& tablePath, const std::string& path, File::Mode mode,
                                    bool create, Status* status) {
  File::Beside found;
  std::unique_ptr<File> f = File::OpenBeside(path, mode, create, &found, status, env);
  if (found != File::Beside::kForeign) return f;
  if (SetAsideCompanion(env, tablePath, path, status->message()) && create) {
    f = File::OpenBeside(path, mode, create, &found, status, env);
  }
  return f;
}

bool SetAsideCompanion(const Env& env, const std::string& tablePath, const std::string& path, const std::string& why) {
  // Named as the table's companion of its kind (T_reindex.mrk -> T.mrk.bad): a re-index
  // removes its work files.
  const std::string to = xb::SetAside(path, xb::CompanionPath(tablePath, path.substr(path.rfind('.') + 1)) + ".bad", env);
  if (to.empty()) return false;
  const auto name = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
  env.Repaired(tablePath, "set aside " + name(path) + " as " + name(to) + " (" + why + ")");
  return true;
}

int RepairFromNote(DATA4* d) {
  Note note;
  if (!ReadNote(d, &note)) return 0;
  const int r = Finished(d, note) ? 0 : Repair(d, note);
  if (r == 0) d->noteWritten = true, ClearNote(d);
  return r;
}

void RepairAtOpen(DATA4* d, bool marked) {
  if (d->readOnly || !d->index) return;
  d->repairDue = marked;
  // The note is looked at unless an open of this engine found none to repair from, both
  // files' stamps as they are now (CODE4::noNoteAt). Something there that is not a note
  // file is set aside; a note done with is emptied at close.
  const std::pair<xb::FileStamp, xb::FileStamp> now{d->table->openedAs(), d->index->OpenedAs()};
  const bool stamped = now.first.ino != 0 && now.second.ino != 0;
  auto& known = d->code->noNoteAt;
  if (const auto it = known.find(d->table->path()); !stamped || it == known.end() || it->second != now) {
    bool noted = false;
    if (OpenNote(d, false)) {
      uint8_t magic[sizeof kMagic];
      const long long got = d->note->ReadSome(0, magic, sizeof magic);
      noted = got == static_cast<long long>(sizeof magic) && std::memcmp(magic, kMagic, sizeof kMagic) == 0;
      d->noteSpent = got > 0 && !noted;
    }
    d->repairDue = d->repairDue || noted;
    // Kept for the next open when nothing is to be repaired from, the stamps settled.
    if (!noted && stamped && now.first.Settled() && now.second.Settled()) {
      known[d->table->path()] = now;
    } else {
      known.erase(d->table->path());
    }
  }
  // Also at this engine's first open of the table, for its newest rows (RepairUnkeyed).
  // Now only when the append and index locks can be had at once, the engine's last error
  // kept as it was; a repair that waits or fails is tried again at the next write.
  const bool unseen = d->code->keyedTo.count(d->table->path()) == 0;
  if ((!d->repairDue && !unseen) || d->locks->LockAppend(xb::LockPolicy{1, 0}) != File::LockResult::kOk) return;
  const KeptError kept{d->code};
  AtOnce(d, [d] { RepairBeforeWrite(d); });
  d->locks->UnlockAppend();
}

}  // namespace xb::engine
