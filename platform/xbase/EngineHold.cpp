// Holding a table's files while their index is replaced (code4holdTable, hold4...).
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/Bytes.h"
#include "platform/xbase/CdxLock.h"
#include "platform/xbase/DbfHeader.h"
#include "platform/xbase/EngineState.h"
#include "platform/xbase/Number.h"
#include "platform/xbase/TableFiles.h"

using xb::Code;
using xb::File;
using xb::LockManager;
using xb::Status;
using xb::engine::Op;

struct HOLD4 {
  CODE4* code = nullptr;
  std::unique_ptr<File> dbf;
  std::unique_ptr<File> cdx;  // null when the table has no index file
  std::vector<std::pair<uint64_t, uint64_t>> ids;  // of the files in code->heldFiles
  std::string work;        // the rebuild's work files begin with it
  bool rebuilding = false;  // the hold of a rebuild: its marker and work files end with it
  bool copying = false;     // the marker names a copy not yet finished
  bool lost = false;        // a copy cut short left the index damaged, its source gone

  ~HOLD4() {
    for (const auto& id : ids) code->heldFiles.erase(code->heldFiles.find(id));
  }
  // Has the file to itself by flock; false when another open file holds it.
  bool Own(File& file) {
    if (file.Flock(true) == File::LockResult::kBusy) return false;
    ids.push_back(xb::engine::IdOf(file));
    code->heldFiles.insert(ids.back());
    return true;
  }
  std::string Marker() const { return work + "mrk"; }
};

namespace {

constexpr uint64_t kFileCounter = 8;  // the index file's change counter, big-endian

// A rebuild's marker, beside the table, says what state the held index is in:
//   "hold"                   the index is as it was: whole
//   "copy\n<size>\n<path>"   the whole, synced file at path is being copied over it
//   "lost"                   a copy over it was cut short and its source is gone
//   "stale"                  a copy cut short was finished: the index is whole, but the
//                            table may have changed since it was built (another program
//                            may have written in between); a read-write open (or its
//                            first write) builds every tag anew (RepairBeforeWrite)
// Its changes are written whole or not at all (a synced file renamed over it).
constexpr char kHolding[] = "hold";
constexpr char kCopying[] = "copy";
constexpr char kLost[] = "lost";
constexpr char kStale[] = "stale";

struct Marker {
  std::string state;  // empty: no marker
  uint64_t size = 0;
  std::string source;
  std::string flaw;  // why it makes no sense (then it guards nothing); empty when it does
};

// Is path the rebuild's own work index (work + "cdx"), in the table's folder under any
// path that names it?
bool OwnWorkIndex(const std::string& work, const std::string& path) {
  const auto split = [](const std::string& p) {
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::make_pair(std::string("./"), p)
                                      : std::make_pair(p.substr(0, slash + 1), p.substr(slash + 1));
  };
  const auto [ownFolder, ownName] = split(work + "cdx");
  const auto [folder, name] = split(path);
  xb::FileStamp a, b;
  return name == ownName && xb::FileStamp::At(folder, &a) && xb::FileStamp::At(ownFolder, &b) && a.dev == b.dev &&
         a.ino == b.ino;
}

// The marker of the rebuilds of the table whose work files begin with work. Only this
// engine writes it, whole (a hold's empty one reads as kHolding): one that says
// anything else makes no sense.
Marker ReadMarker(const xb::Env& env, const std::string& work) {
  const std::string path = work + "mrk";
  Marker m;
  Status s;
  File::Beside found;
  const std::unique_ptr<File> f = File::OpenBeside(path, File::Mode::kReadOnly, false, &found, &s, env);
  if (found == File::Beside::kForeign) m.flaw = s.message();
  if (!f) return m;
  constexpr uint64_t kLongest = 8192;  // a state, a size and a path
  const uint64_t size = f->Size();
  if (size > kLongest) {
    m.flaw = "it has " + std::to_string(size) + " bytes";
    return m;
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (!f->ReadAt(0, text.data(), text.size())) text.clear();
  const size_t line1 = text.find('\n'), line2 = line1 == std::string::npos ? line1 : text.find('\n', line1 + 1);
  m.state = text.empty() ? kHolding : text.substr(0, line1);
  if (m.state == kCopying && line2 != std::string::npos) {
    const std::string number = text.substr(line1 + 1, line2 - line1 - 1);
    char* end = nullptr;
    errno = 0;
    m.size = std::strtoull(number.c_str(), &end, 10);
    m.source = text.substr(line2 + 1);
    if (number.empty() || number[0] < '0' || number[0] > '9' || *end != '\0' || errno != 0 || m.size == 0) {
      m.flaw = "it names a copy of \"" + number + "\" bytes";
    } else if (!OwnWorkIndex(work, m.source)) {
      m.flaw = "it names " + m.source + ", not this table's work index";
    }
  } else if (line1 != std::string::npos || (m.state != kHolding && m.state != kLost && m.state != kStale)) {
    m.flaw = "it says \"" + text.substr(0, 40) + "\"";
  }
  if (!m.flaw.empty()) m.state.clear();
  return m;
}

Status WriteMarker(const xb::Env& env, const std::string& path, const std::string& text) {
  const std::string temp = xb::TempNameFor(path);
  Status s;
  std::unique_ptr<File> f = File::CreateNew(temp, &s, env);
  if (!f) return s;
  const bool written = f->WriteAt(0, text.data(), text.size()) && f->Sync();
  f.reset();
  if (!written) {
    xb::RemoveFile(temp, env);
    return Status::System(Code::kIo, "cannot write " + temp);
  }
  return xb::ReplaceFile(temp, path, env);
}

// The work files of a rebuild of the table at dbfPath: its path without the extension,
// followed by "_reindex." (T.dbf -> T_reindex.dbf, T_reindex.cdx, T_reindex.mrk, ...).
std::string WorkPrefix(const std::string& dbfPath) {
  const size_t slash = dbfPath.rfind('/'), dot = dbfPath.rfind('.');
  const bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (ext ? dbfPath.substr(0, dot) : dbfPath) + "_reindex.";
}

int Locked(CODE4* c, File::LockResult r) {
  if (r == File::LockResult::kOk) return 0;
  return r == File::LockResult::kBusy ? r4locked : c->Fail(e4lock);
}

// Copies `from` over the start of `to`; the counter bytes of the copy are `counter`.
Status CopyOver(const File& from, File& to, uint64_t size, uint32_t counter) {
  std::vector<char> buf(xb::engine::indexCopyPiece);
  for (uint64_t off = 0; off < size; off += buf.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - off));
    if (!from.ReadAt(off, buf.data(), n)) return Status::System(Code::kIo, "cannot read " + from.path());
    if (off == 0 && n >= kFileCounter + 4) xb::PutBE32(reinterpret_cast<uint8_t*>(buf.data()) + kFileCounter, counter);
    if (!to.WriteAt(off, buf.data(), n)) return Status::System(Code::kIo, "cannot write " + to.path());
  }
  return Status::Ok();
}

// The file `from` (newSize bytes) written over the held index in place, its change
// counter moved on, and synced. The space first: a disk too full for it leaves the
// held index as it was (*started false).
int CopyIndex(HOLD4* h, const File& from, uint64_t newSize, bool* started) {
  CODE4* c = h->code;
  File& held = *h->cdx;
  const uint64_t oldSize = held.Size();
  uint8_t counter[4] = {};
  held.ReadAt(kFileCounter, counter, sizeof counter);
  *started = false;
  if (newSize > oldSize) {
    const int err = held.Reserve(newSize);
    if (err != 0) {
      held.Truncate(oldSize);
      return c->Fail(Status::System(Code::kIo, "cannot write " + held.path(), err), e4write);
    }
  }
  *started = true;
  Status s = CopyOver(from, held, newSize, xb::GetBE32(counter) + 1);
  if (s.ok() && newSize < oldSize && !held.Truncate(newSize)) s = Status::System(Code::kIo, "cannot write " + held.path());
  if (s.ok() && !held.Sync()) s = Status::System(Code::kIo, "cannot write " + held.path());
  return s.ok() ? 0 : c->Fail(s, e4write);
}

// What a rebuild cut short left: a copy its marker names is finished from its source
// (when the source is whole), then the other work files are removed. A copy that cannot
// be finished leaves the index damaged: the marker says so, and an open fails with
// e4index (a rebuild goes on: it writes the whole index anew).
int FinishUnderHold(HOLD4* h) {
  CODE4* c = h->code;
  const Marker m = ReadMarker(c->env, h->work);
  if (!m.flaw.empty()) xb::engine::SetAsideCompanion(c->env, h->dbf->path(), h->Marker(), m.flaw);
  if (m.state.empty() && !h->rebuilding) return 0;
  h->lost = m.state == kLost;
  if (h->rebuilding && (h->lost || m.state == kCopying)) {
    c->env.Repaired(h->dbf->path(), "found the index left half rewritten by a re-index cut short");
  }
  if (m.state == kCopying && h->cdx) {
    // Only the work index itself: anything else under its name is set aside, the copy
    // then lost.
    Status s;
    const std::unique_ptr<File> source =
        xb::engine::OpenCompanion(h->code->env, h->dbf->path(), m.source, File::Mode::kReadOnly, false, &s);
    bool started = false;
    h->lost = !source || source->Size() != m.size;
    if (!h->lost && CopyIndex(h, *source, m.size, &started) != 0) return c->error.answer();
    // The source goes only once the marker no longer names it.
    s = WriteMarker(h->code->env, h->Marker(), h->lost ? kLost : h->rebuilding ? kHolding : kStale);
    if (!s.ok()) return c->Fail(s, e4write);
  }
  xb::RemoveFilesStartingWith(h->work, h->Marker(), h->code->env);
  // A stale index is built anew by the open that follows; a rebuild writes it anew anyway.
  if (!h->rebuilding && !h->lost && h->cdx && (m.state == kCopying || m.state == kStale)) return 0;
  if (h->lost && !h->rebuilding) {
    return c->Fail(Status(Code::kCorrupt, (h->cdx ? h->cdx->path() : h->work) + " was left half rewritten by a re-index cut short"), e4index);
  }
  if (!h->rebuilding) xb::RemoveFile(h->Marker(), h->code->env);
  return 0;
}

// The hold of code4holdTable under `policy`; a rebuild's hold marks the table for the
// next open (or hold) until it ends.
int HoldTable(CODE4* c, const char* dbfPath, const char* cdxPath, const xb::LockPolicy& policy, bool rebuilding,
              HOLD4** hold) {
  *hold = nullptr;
  auto h = std::make_unique<HOLD4>();
  h->code = c;
  h->work = WorkPrefix(dbfPath);
  h->rebuilding = rebuilding;
  Status s;
  h->dbf = File::Open(dbfPath, File::Mode::kReadWrite, &s, c->env);
  if (!h->dbf) return c->Fail(s, e4open);
  const int r =
      Locked(c, xb::LockWithRetry(*h->dbf, LockManager::kFileLockStart, LockManager::kFileLockLen, true, policy));
  if (r != 0) return r;
  // Another program's exclusive open, or a table any handle (ours too) has open; where
  // flock meets byte-range locks, the handles' share modes on the access byte tell.
  if (!h->Own(*h->dbf)) return r4locked;
  if (h->dbf->FlockMeetsRanges() &&
      h->dbf->Probe(LockManager::kAccessLock, 1, true) == File::LockResult::kBusy) {
    return r4locked;
  }
  if (cdxPath && *cdxPath) {
    h->cdx = File::Open(cdxPath, File::Mode::kReadWrite, &s, c->env);
    if (!h->cdx) return c->Fail(s, e4open);
    if (!h->Own(*h->cdx)) return r4locked;
    s = xb::cdx::LockIndexFile(h->cdx.get(), true, policy, nullptr);
    if (!s.ok()) return c->Answer(Op::kLock, s);
  }
  if (const int finished = FinishUnderHold(h.get()); finished != 0) return finished;
  // Made before anything else of the rebuild, so that it finds whatever is left; empty
  // (cut short) it reads as kHolding. A marker saying the index is lost stays until a
  // copy has replaced the index.
  if (rebuilding && !h->lost) {
    std::unique_ptr<File> marker =
        xb::engine::OpenCompanion(h->code->env, h->dbf->path(), h->Marker(), File::Mode::kReadWrite, true, &s);
    if (!marker || !marker->Truncate(0) || !marker->WriteAt(0, kHolding, std::strlen(kHolding)) || !marker->Sync()) {
      return c->Fail(marker ? Status::System(Code::kIo, "cannot write " + h->Marker()) : s, e4write);
    }
  }
  *hold = h.release();
  return 0;
}

}  // namespace

size_t xb::engine::indexCopyPiece = 1u << 20;

int code4holdTable(CODE4* c, const char* dbfPath, const char* cdxPath, HOLD4** hold) {
  if (!c || !dbfPath || !hold) return e4parm;
  return HoldTable(c, dbfPath, cdxPath, c->policy(), true, hold);
}

int xb::engine::FinishCutRebuild(CODE4* c, const std::string& dbfPath, bool* marked) {
  const std::string marker = WorkPrefix(dbfPath) + "mrk";
  xb::FileStamp st;
  *marked = xb::FileStamp::At(marker, &st);
  if (!*marked) return 0;
  const std::string cdx = xb::CompanionPath(dbfPath, "cdx");
  HOLD4* h = nullptr;
  const int r = c->readOnly ? r4locked
                            : HoldTable(c, dbfPath.c_str(), xb::FileStamp::At(cdx, &st) ? cdx.c_str() : nullptr,
                                        {1, 0}, false, &h);
  if (r == 0) return hold4release(h);
  if (r != r4locked) return r;
  // Busy: a rebuild under way (or a copy another open is finishing). Only a copy begun
  // leaves the index unreadable meanwhile; a marker that makes no sense guards nothing.
  const Marker m = ReadMarker(c->env, WorkPrefix(dbfPath));
  if (m.state == kHolding || m.state == kStale || !m.flaw.empty()) return 0;
  return c->Fail(Status(Code::kCorrupt, cdx + " is being rewritten by a re-index, or was left half rewritten by one"),
                 e4index);
}

int xb::engine::RebuildIfStale(DATA4* d) {
  const std::string work = WorkPrefix(d->table->path());
  if (ReadMarker(d->code->env, work).state != kStale) return 0;
  if (Status s = d->table->RefreshCount(); !s.ok()) return d->Answer(Op::kRead, s);
  if (const int r = RebuildTags(d, true); r != 0) return r;
  xb::RemoveFile(work + "mrk", d->code->env);
  d->code->env.Repaired(d->table->path(), "finished a re-index cut short: every tag built anew from the records");
  return 0;
}

void xb::engine::RemoveCutReindexFiles(DATA4* d) {
  const std::string index = xb::CompanionPath(d->table->path(), "cdx");
  const std::string folder = index.substr(0, index.rfind('/') + 1) + ".";
  xb::FileStamp now;
  auto& swept = d->code->sweptAt;
  if (!xb::FileStamp::At(folder, &now) || (swept.count(index) != 0 && swept[index] == now)) return;
  if (d->table->file().Probe(LockManager::kFileLockStart, LockManager::kFileLockLen, true) != File::LockResult::kOk) {
    return;
  }
  xb::RemoveTempFilesOf(index, d->code->env);
  // A stamp within its clock tick vouches for nothing (a file made later in the tick).
  if (now.Settled()) swept[index] = now;
}

int hold4replaceIndex(HOLD4* h, const char* builtPath) {
  if (!h || !h->cdx || !builtPath) return e4parm;
  CODE4* c = h->code;
  // Only that file is taken from a marker.
  if (!OwnWorkIndex(h->work, builtPath)) return c->Fail(e4parm);
  Status s;
  const std::unique_ptr<File> built =
      xb::engine::OpenCompanion(h->code->env, h->dbf->path(), builtPath, File::Mode::kReadWrite, false, &s);
  if (!built) return c->Fail(s.ok() ? Status(Code::kNotFound, std::string(builtPath) + " is gone") : s, e4open);
  const uint64_t newSize = built->Size();
  // The new index whole on disk, and the marker naming it, before the held one is touched.
  if (!built->Sync()) return c->Fail(Status::System(Code::kIo, "cannot write " + built->path()), e4write);
  s = WriteMarker(h->code->env, h->Marker(), std::string(kCopying) + "\n" + std::to_string(newSize) + "\n" + builtPath);
  if (!s.ok()) return c->Fail(s, e4write);
  h->copying = true;
  bool started = false;
  const int r = CopyIndex(h, *built, newSize, &started);
  // Not started (no space): the index is as it was. Cut short: the next open finishes it.
  h->copying = r != 0 && started;
  if (r == 0) h->lost = false;
  if (!h->copying) s = WriteMarker(h->code->env, h->Marker(), h->lost ? kLost : kHolding);
  if (r != 0) return r;
  return s.ok() ? 0 : c->Fail(s, e4write);
}

std::pair<uint64_t, uint64_t> xb::engine::IdOf(const File& file) {
  xb::FileStamp st;
  if (!file.Stamp(&st)) return {0, 0};
  return {st.dev, st.ino};
}

bool xb::engine::HeldByEngine(const CODE4* c, const File& file) {
  return !c->heldFiles.empty() && c->heldFiles.count(IdOf(file)) != 0;
}

int hold4repairNumbers(HOLD4* h, long* repaired) {
  if (!h || !repaired) return e4parm;
  *repaired = 0;
  CODE4* c = h->code;
  File& dbf = *h->dbf;
  xb::DbfHeader header;
  std::vector<uint8_t> head(32);
  Status s = dbf.ReadAt(0, head.data(), head.size()) ? xb::ParseDbfPrefix(head.data(), head.size(), &header)
                                                      : Status::System(Code::kIo, "cannot read " + dbf.path());
  if (s.ok()) {
    head.resize(header.headerLen);
    s = dbf.ReadAt(0, head.data(), head.size()) ? xb::ParseDbfHeader(head.data(), head.size(), &header)
                                                : Status::System(Code::kIo, "cannot read " + dbf.path());
  }
  if (!s.ok()) return c->Answer(Op::kRead, s);
  const bool decimals = std::any_of(header.fields.begin(), header.fields.end(), [](const xb::FieldDef& f) {
    return (f.type == 'N' || f.type == 'F') && f.dec > 0;
  });
  if (!decimals) return 0;
  // The counted records the file holds whole, a block of them at a time.
  const uint64_t size = dbf.Size();
  const uint64_t whole = size > header.headerLen ? (size - header.headerLen) / header.recordLen : 0;
  const uint64_t count = std::min<uint64_t>(header.recordCount, whole);
  const uint64_t perBlock = std::max<uint64_t>(1, (1u << 20) / header.recordLen);
  std::vector<char> block;
  for (uint64_t first = 1; first <= count; first += perBlock) {
    const uint64_t n = std::min(perBlock, count - first + 1);
    block.resize(static_cast<size_t>(n * header.recordLen));
    const uint64_t at = header.RecordOffset(static_cast<uint32_t>(first));
    if (!dbf.ReadAt(at, block.data(), block.size()))
      return c->Fail(Status::System(Code::kIo, "cannot read " + dbf.path()), e4read);
    for (uint64_t k = 0; k < n; ++k) {
      char* rec = block.data() + k * header.recordLen;
      const size_t changed = xb::RepairDecimalCommas(rec, header.fields);
      if (changed == 0) continue;
      if (!dbf.WriteAt(at + k * header.recordLen, rec, header.recordLen))
        return c->Fail(Status::System(Code::kIo, "cannot write " + dbf.path()), e4write);
      *repaired += static_cast<long>(changed);
    }
  }
  return 0;
}

int hold4release(HOLD4* h) {
  if (!h) return e4parm;
  // A copy cut short keeps its source and marker for the next open to finish.
  if (h->rebuilding && !h->copying) {
    xb::RemoveFilesStartingWith(h->work, h->Marker(), h->code->env);
    if (!h->lost) xb::RemoveFile(h->Marker(), h->code->env);
  }
  if (h->cdx) xb::cdx::UnlockIndexFile(h->cdx.get());
  delete h;
  return 0;
}

int code4checkIndex(CODE4* c, const char* cdxPath) {
  if (!c || !cdxPath) return e4parm;
  Status s;
  const auto found = [c](const Status& s) { return s.code() == Code::kCorrupt ? index4damaged : c->Answer(Op::kRead, s); };
  const std::unique_ptr<xb::CdxIndex> index = xb::CdxIndex::Open(cdxPath, File::Mode::kReadOnly, &s, true, c->policy());
  if (!index) return s.code() == Code::kCorrupt ? index4damaged : c->Answer(Op::kOpenIndex, s);
  const Status whole = index->Check();
  if (whole.code() != Code::kCorrupt) return found(whole);
  // Every tag whole as this engine reads it: separators above their child, or the directory.
  bool separators = false;
  for (size_t t = 0; t < index->TagCount(); ++t) {
    if (s = index->CheckTag(t, false); !s.ok()) return found(s);
    separators = separators || !index->CheckTag(t, true).ok();
  }
  return separators ? index4oldSeparators : index4damaged;
}
