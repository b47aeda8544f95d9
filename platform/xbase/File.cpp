/*
 * Wraps one descriptor of a file the engine opens and adds helpers that create, rename, set aside
 * and remove files beside a table. Reads go through a memory mapping when one is due (CopyMapped,
 * PeekMapped) and otherwise through pread. Reads through ReadDisk and writes through WriteDisk
 * raise knownSize_, the largest size this object has seen. After Defer, WriteAt keeps whole blocks
 * in memory instead of writing them, ReadSome lays those blocks over the disk's bytes, and Flush
 * writes them out and hands the buffer to Recycle for the next Defer. Byte-range locks are
 * open-file-description locks, and the system calls a test may intercept go through the Env.
 */
#include "platform/xbase/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <thread>
#include <utility>
#include <ctime>

#include "platform/xbase/Env.h"

namespace xb {

Env::Env()
    : open([](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }), pread(::pread),
      pwrite(::pwrite), fsync(::fsync), ftruncate(::ftruncate), rename(std::rename), unlink(::unlink),
      now(Clock::now), sleep([](Clock::duration d) { std::this_thread::sleep_for(d); }),
      time([] { return std::time(nullptr); }) {}

// A function-local static, built on its first call rather than with the other statics, so a caller
// running during static initialisation still gets a constructed Env.
const Env& DefaultEnv() {
  static const Env env;
  return env;
}

namespace {
std::atomic<uint64_t> forks{0};
// Runs in the child after each fork, so only the child's count rises.
void Forked() { forks.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

uint64_t ForkGeneration() {
  // Registered once, on the first call; forks made before that call are not counted.
  static const bool registered = ::pthread_atfork(nullptr, nullptr, Forked) == 0;
  (void)registered;
  return forks.load(std::memory_order_relaxed);
}

// A stamp of device, inode, size, both times in nanoseconds and fork generation; for example,
// tv_sec 2 and tv_nsec 5 give 2000000005. Stamps taken in a parent and in its child after a fork
// differ only by the generation.
FileStamp FileStamp::Of(const struct stat& st) {
  const auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), ns(st.st_mtim), ns(st.st_ctim),
          ForkGeneration()};
}

bool FileStamp::Settled() const {
  // File times come from the coarse clock (or a finer one): every later write is
  // stamped at least its present value.
  timespec now {};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
  // Strictly earlier: a write in the current tick could carry the same time as the stamp, so an
  // equal time is not settled. A failed clock read also counts as not settled.
  return std::max(mtime, ctime) < int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// stat follows links; on failure *stamp is left as it was.
bool FileStamp::At(const std::string& path, FileStamp* stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  *stamp = Of(st);
  return true;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

// Only for Stat's side effects: a fresh knownSize_ and onBlockDevice_.
bool File::SizeAnew() const {
  struct stat st {};
  return Stat(&st);
}

// When the mapping already covers end, no system call is made. When something is mapped but end
// lies past known, the file is taken not to reach there, also without a call. Otherwise the size
// is read anew and the mapping extended to it before checking again.
bool File::Reach(uint64_t end, uint64_t known) const {
  if (map_.Covers(end)) return true;
  if (map_.mapped() && end > known) return false;
  return SizeAnew() && map_.Map(knownSize_) && map_.Covers(end);
}

File::MappedRead File::CopyMapped(uint64_t off, void* buf, size_t n, uint64_t size) const {
  // kUseRead sends the caller to pread: no mapping due, or the range is not reachable.
  if (!map_.Due() || !Reach(off + n, std::max(size, knownSize_))) return MappedRead::kUseRead;
  // Computed after Reach, which may have raised knownSize_ by reading the size anew.
  const uint64_t known = std::max(size, knownSize_);
  if (off + n > known) return MappedRead::kUseRead;
  const MappedRead r = map_.Copy(off, buf, n, known);
  // The mapping found the file shorter than known, so the size is read again.
  if (r == MappedRead::kShortened) SizeAnew();
  if (r == MappedRead::kCopied) knownSize_ = std::max<uint64_t>(knownSize_, off + n);
  return r;
}

bool File::PeekMapped(uint64_t off, void* buf, size_t n) const {
  // False tells the caller to read another way.
  if (!map_.Due() || !Reach(off + n, knownSize_)) return false;
  if (map_.Peek(off, buf, n)) return true;
  SizeAnew();  // shortened by another program
  return false;
}

// errno decides the code: EISDIR gives kInvalid, ENOENT kNotFound, anything else kIo. status may
// be null.
std::unique_ptr<File> File::Open(const std::string& path, Mode mode, Status* status, const Env& env) {
  const int flags = (mode == Mode::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  const int fd = env.open(path.c_str(), flags, 0);
  if (fd < 0) {
    if (status) {
      *status = errno == EISDIR ? Status(Code::kInvalid, path + " is a folder")
                                : Status::System(errno == ENOENT ? Code::kNotFound : Code::kIo, "cannot open " + path);
    }
    return nullptr;
  }
  // A folder opens for reading only (for writing, open fails with EISDIR).
  struct stat st {};
  if (mode == Mode::kReadOnly && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (status) *status = Status(Code::kInvalid, path + " is a folder");
    return nullptr;
  }
  if (status) *status = Status::Ok();
  return std::unique_ptr<File>(new File(fd, path, mode, env));
}

// O_TRUNC empties an existing file; O_NOFOLLOW refuses a link at the path itself.
std::unique_ptr<File> File::Create(const std::string& path, Status* status, const Env& env) {
  const int fd = env.open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (status) *status = Status::System(Code::kIo, "cannot create " + path);
    return nullptr;
  }
  if (status) *status = Status::Ok();
  return std::unique_ptr<File>(new File(fd, path, Mode::kReadWrite, env));
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b" gives "a", "/b" gives "/", "b" gives ".".
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// What st, found at path, is when it is not a file the engine made beside a table; empty
// when it is one.
std::string Foreign(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (!S_ISREG(st.st_mode)) return "not a file";
  // A file with hard links, e.g. st_nlink 2, reads "a file with 2 names".
  if (st.st_nlink != 1) return "a file with " + std::to_string(st.st_nlink) + " names";
  struct stat folder {};
  // A folder that cannot be stat'ed is reported as another file system too.
  if (::stat(FolderOf(path).c_str(), &folder) != 0 || folder.st_dev != st.st_dev) return "a file on another file system";
  return {};
}

}  // namespace

// found and status are written unchecked, so neither may be null. With create false, a missing
// file returns null with found kNothing and status Ok.
std::unique_ptr<File> File::OpenBeside(const std::string& path, Mode mode, bool create, Beside* found,
                                       Status* status, const Env& env) {
  *found = Beside::kNothing;
  *status = Status::Ok();
  // No link followed; a pipe or a device opened without waiting for its other end.
  const int flags = (mode == Mode::kReadWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = -1;
  // At most two rounds: if the exclusive create loses to another creator (EEXIST), the next round
  // opens the file that creator made.
  for (int attempt = 0; fd < 0 && attempt < 2; ++attempt) {
    fd = env.open(path.c_str(), flags, 0);
    if (fd < 0 && errno == ENOENT && create) fd = env.open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno != EEXIST) break;  // EEXIST: made by another meanwhile, opened again
  }
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    // The failed open is classified by lstat: a link (O_NOFOLLOW refuses it), a folder (EISDIR),
    // or a pipe or device with no other end (ENXIO) is kForeign; any other error but ENOENT is an
    // I/O status.
    if (::lstat(path.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || err == EISDIR || err == ENXIO)) {
      *found = Beside::kForeign;
      *status = Status(Code::kInvalid, S_ISLNK(st.st_mode) ? "a link" : Foreign(path, st));
    } else if (err != ENOENT) {
      *status = Status::System(Code::kIo, (create ? "cannot create " : "cannot open ") + path, err);
    }
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *status = Status::System(Code::kIo, "cannot open " + path);
    ::close(fd);
    return nullptr;
  }
  // Checked again on the open descriptor, since a pipe or device can open without error.
  if (std::string what = Foreign(path, st); !what.empty()) {
    ::close(fd);
    *found = Beside::kForeign;
    *status = Status(Code::kInvalid, std::move(what));
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *found = Beside::kFile;
  return std::unique_ptr<File>(new File(fd, path, mode, env));
}

std::unique_ptr<File> File::CreateNew(const std::string& path, Status* status, const Env& env) {
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = env.open(path.c_str(), flags, 0666);
  // An existing entry is unlinked and the exclusive create tried once more; with O_NOFOLLOW a link
  // there is removed itself, not its target.
  if (fd < 0 && errno == EEXIST && env.unlink(path.c_str()) == 0) fd = env.open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (status) *status = Status::System(Code::kIo, "cannot create " + path);
    return nullptr;
  }
  if (status) *status = Status::Ok();
  return std::unique_ptr<File>(new File(fd, path, Mode::kReadWrite, env));
}

bool File::ReadAt(uint64_t off, void* buf, size_t n) const {
  // A short read, as at the end of the file, is false.
  return ReadSome(off, buf, n) == static_cast<long long>(n);
}

namespace {

// pread until n bytes or the end of the file: the count read, or -1 on error.
long long ReadFully(const Env& env, int fd, uint64_t off, void* buf, size_t n) {
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    const ssize_t r = env.pread(fd, p + done, n - done, static_cast<off_t>(off + done));
    if (r < 0) {
      // An interrupted pread is retried; a zero return ends the loop at the end of the file.
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<long long>(done);
}

}  // namespace

long long File::ReadDisk(uint64_t off, void* buf, size_t n) const {
  // Size 0 here leaves knownSize_ alone as the bound of the mapped read.
  if (mapReads_ && CopyMapped(off, buf, n, 0) == MappedRead::kCopied) return FoundOnDisk(off, n);
  const long long done = ReadFully(env_, fd_, off, buf, n);
  return done < 0 ? -1 : FoundOnDisk(off, static_cast<size_t>(done));
}

bool File::ReadShared(uint64_t off, void* buf, size_t n) const {
  // Unlike ReadAt, ignores the mapping, the deferred blocks and knownSize_: the disk's bytes as
  // they stand now.
  return ReadSharedSome(off, buf, n) == static_cast<long long>(n);
}

long long File::ReadSharedSome(uint64_t off, void* buf, size_t n) const { return ReadFully(env_, fd_, off, buf, n); }

uint64_t File::SizeShared() const {
  struct stat st {};
  // 0 when fstat fails; knownSize_ is not updated.
  return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

long long File::FoundOnDisk(uint64_t off, size_t n) const {
  // A zero count does not raise knownSize_, since off itself may lie past the end.
  if (n == 0) return 0;  // nothing there: a read at or past the end
  knownSize_ = std::max<uint64_t>(knownSize_, off + n);
  // Read while writes are kept back: bytes on disk, which Flush must not take for fresh.
  if (deferred_) deferred_->diskSize = std::max(deferred_->diskSize, knownSize_);
  return static_cast<long long>(n);
}

long long File::ReadSome(uint64_t off, void* buf, size_t n) const {
  const long long got = ReadDisk(off, buf, n);
  if (!deferred_ || got < 0) return got;
  const Deferred& d = *deferred_;
  // Reads reach past the disk's bytes up to the furthest deferred write. Example: 100 bytes on
  // disk, deferred end 300, read of 4096 at 0: got 100, end is min(4096, max(100, 300)) = 300.
  const uint64_t end = std::min<uint64_t>(off + n, std::max<uint64_t>(off + uint64_t(got), d.end));
  auto* p = static_cast<uint8_t*>(buf);
  // The gap between the disk's end and the deferred end reads as zeros, as the file would after
  // the held writes.
  if (end > off + uint64_t(got)) std::memset(p + got, 0, end - off - uint64_t(got));
  // Each held block in [off, end) is copied over its part of buf; blocks not held keep the disk's
  // bytes.
  for (uint64_t b = off / kBlock * kBlock; b < end; b += kBlock) {
    const size_t i = d.Find(b);
    if (i == kNoBlock) continue;
    const uint64_t from = std::max(off, b), to = std::min(end, b + kBlock);
    std::memcpy(p + (from - off), d.blocks.data() + i * kBlock + (from - b), to - from);
  }
  return static_cast<long long>(end - off);
}

bool File::WriteDisk(uint64_t off, const void* buf, size_t n) {
  // beforeWrite_ is a one-shot hook, cleared before it runs; if it returns false nothing is
  // written.
  if (beforeWrite_ && !std::exchange(beforeWrite_, nullptr)()) return false;
  size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  while (done < n) {
    const ssize_t r = env_.pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      // An error after a partial write leaves the earlier bytes on disk, with knownSize_ and the
      // wrote hook untouched.
      return false;
    }
    done += static_cast<size_t>(r);
  }
  knownSize_ = std::max<uint64_t>(knownSize_, off + n);
  if (env_.wrote) env_.wrote(path_);
  return true;
}

bool File::WriteAt(uint64_t off, const void* buf, size_t n) {
  if (!deferred_) return WriteDisk(off, buf, n);
  const auto* p = static_cast<const uint8_t*>(buf);
  // The write is split at block boundaries, so one spanning a boundary becomes two partial pieces,
  // each merged into its block.
  for (uint64_t b = off / kBlock * kBlock; b < off + n; b += kBlock) {
    const uint64_t from = std::max(off, b), to = std::min<uint64_t>(off + n, b + kBlock);
    const bool whole = from == b && to == b + kBlock;
    // A fully covered block takes the new bytes directly without a disk read; a partial one is
    // first read from disk unless already held.
    uint8_t* block = DeferredBlock(b, whole ? p + (from - off) : nullptr);
    if (!block) return false;
    if (!whole) std::memcpy(block + (from - b), p + (from - off), to - from);
  }
  // The furthest deferred byte, which Size, ReadSome and Flush's last block length use.
  deferred_->end = std::max<uint64_t>(deferred_->end, off + n);
  return true;
}

// Writes to disk now and patches any held copy of the range, so a later Flush does not put back
// older bytes; blocks not held are not added.
bool File::WriteThrough(uint64_t off, const void* buf, size_t n) {
  if (deferred_) {
    const auto* p = static_cast<const uint8_t*>(buf);
    for (uint64_t b = off / kBlock * kBlock; b < off + n; b += kBlock) {
      const size_t i = deferred_->Find(b);
      if (i == kNoBlock) continue;
      const uint64_t from = std::max(off, b), to = std::min<uint64_t>(off + n, b + kBlock);
      std::memcpy(deferred_->blocks.data() + i * kBlock + (from - b), p + (from - off), to - from);
    }
  }
  return WriteDisk(off, buf, n);
}

// Reloads each held block in the range from disk, through ReadDisk, which ignores held blocks. The
// block stays held, so Flush writes the disk's bytes back and the deferred changes there are
// dropped.
bool File::KeepDisk(uint64_t off, size_t n) {
  if (!deferred_) return true;
  for (uint64_t b = off / kBlock * kBlock; b < off + n; b += kBlock) {
    const size_t i = deferred_->Find(b);
    if (i == kNoBlock) continue;
    uint8_t* p = deferred_->blocks.data() + i * kBlock;
    const long long got = ReadDisk(b, p, kBlock);
    if (got < 0) return false;
    std::memset(p + got, 0, kBlock - size_t(got));
  }
  return true;
}

// A linear scan while few blocks are held; past kFew, the map built by Add.
size_t File::Deferred::Find(uint64_t block) const {
  if (order.size() > kFew) {
    const auto it = at.find(block);
    return it == at.end() ? kNoBlock : it->second;
  }
  const auto it = std::find(order.begin(), order.end(), block);
  return it == order.end() ? kNoBlock : size_t(it - order.begin());
}

void File::Deferred::Add(uint64_t block) {
  order.push_back(block);
  if (order.size() <= kFew) return;
  // The map is filled once, from every block held, when the count first passes kFew, then kept in
  // step per block.
  if (at.empty()) {
    for (size_t i = 0; i < order.size(); ++i) at.emplace(order[i], i);
  } else {
    at.emplace(block, order.size() - 1);
  }
}

// The deferred copy of the block at offset b. With whole (the block's new bytes, a
// write that covers it), those bytes; else, for a block not yet held, the block as the
// file has it (zeros past the file's end), for the caller to write into.
uint8_t* File::DeferredBlock(uint64_t b, const uint8_t* whole) {
  Deferred& d = *deferred_;
  if (const size_t i = d.Find(b); i != kNoBlock) {
    uint8_t* block = d.blocks.data() + i * kBlock;
    if (whole) std::memcpy(block, whole, kBlock);
    return block;
  }
  const size_t i = d.order.size();
  if (whole) {
    d.blocks.insert(d.blocks.end(), whole, whole + kBlock);  // no zeros written first
  } else {
    d.blocks.resize((i + 1) * kBlock);
    uint8_t* block = d.blocks.data() + i * kBlock;
    // The disk read may raise diskSize through FoundOnDisk.
    const long long got = ReadDisk(b, block, kBlock);
    if (got < 0) {
      // Shrunk back so blocks holds exactly order.size() blocks again.
      d.blocks.resize(i * kBlock);
      return nullptr;
    }
    std::memset(block + got, 0, kBlock - size_t(got));
  }
  d.Add(b);
  return d.blocks.data() + i * kBlock;
}

void File::Defer() {
  if (deferred_) return;
  // A spare from Recycle keeps its capacity, saving allocation on the next batch.
  deferred_ = spare_ ? std::move(spare_) : std::make_unique<Deferred>();
  // The size known, without a system call: it covers every byte read or written
  // through this object, and reads from now on raise it (FoundOnDisk), so a block
  // beyond it that is written is one nothing read here refers to. Another program may
  // have grown the file since: DeferredBlock reads such a block when it is written in part.
  deferred_->diskSize = knownSize_ != 0 ? knownSize_ : Size();
}

void File::Recycle(std::unique_ptr<Deferred> d) {
  constexpr size_t kKept = 64 * kBlock;  // what a batch of a few rows changes
  // Buffers grown past 64 blocks are freed instead of kept.
  if (!d || d->blocks.capacity() > kKept) return;
  d->end = 0;
  d->at.clear();
  d->order.clear();
  d->blocks.clear();
  spare_ = std::move(d);
}

// order lists offsets, anywhere inside a block, of the blocks to write before the rest. deferred_
// is taken first, so writes stop being held even if Flush fails; on a failed write the blocks not
// yet written are dropped with d.
bool File::Flush(const std::vector<uint64_t>& order) {
  if (!deferred_) return true;
  std::unique_ptr<Deferred> d = std::move(deferred_);
  std::vector<uint8_t>& done = d->written;
  done.assign(d->order.size(), 0);
  // The block at index i; the last block ends where the furthest write did.
  const auto length = [&](uint64_t b) { return size_t(std::min<uint64_t>(kBlock, std::max(d->end, d->diskSize) - b)); };
  std::vector<size_t>& fresh = d->fresh;
  fresh.clear();
  for (size_t i = 0; i < d->order.size(); ++i) {
    // Fresh blocks lie at or past the disk's size as it was known, so they only extend the file.
    if (d->order[i] >= d->diskSize) fresh.push_back(i);
  }
  std::sort(fresh.begin(), fresh.end(), [&](size_t a, size_t b) { return d->order[a] < d->order[b]; });
  // Runs of adjacent fresh blocks go in one write: straight from the blocks kept when
  // they lie in the same order there, else copied together first.
  std::vector<uint8_t>& run = d->run;
  for (size_t k = 0; k < fresh.size();) {
    const uint64_t start = d->order[fresh[k]];
    const size_t first = k;
    bool inPlace = true;
    do {
      done[fresh[k]] = true;
      // A run is in place only when its blocks sit at consecutive indices; were the block at
      // A+kBlock held at index 0 and A at index 1, the run is adjacent on disk but copied into
      // run.
      if (fresh[k] != fresh[first] + (k - first)) inPlace = false;
      ++k;
    } while (k < fresh.size() && d->order[fresh[k]] == start + (k - first) * kBlock);
    const size_t blocks = k - first;
    const uint8_t* data = d->blocks.data() + fresh[first] * kBlock;
    if (!inPlace) {
      run.clear();
      for (size_t j = first; j < k; ++j) {
        const uint8_t* block = d->blocks.data() + fresh[j] * kBlock;
        run.insert(run.end(), block, block + kBlock);
      }
      data = run.data();
    }
    // Every block of the run but the last is whole; the last is cut by length.
    const size_t len = (blocks - 1) * kBlock + length(start + (blocks - 1) * kBlock);
    if (!WriteDisk(start, data, len)) return false;
  }
  const auto write = [&](size_t i) {
    // done keeps a block from being written twice across the fresh runs, the caller's order and
    // the final pass.
    if (done[i]) return true;
    done[i] = true;
    return WriteDisk(d->order[i], d->blocks.data() + i * kBlock, length(d->order[i]));
  };
  for (const uint64_t b : order) {
    const size_t i = d->Find(b / kBlock * kBlock);
    if (i != kNoBlock && !write(i)) return false;
  }
  // Whatever remains goes out in the order the blocks were first held.
  for (size_t i = 0; i < d->order.size(); ++i) {
    if (!write(i)) return false;
  }
  Recycle(std::move(d));
  return true;
}

bool File::Stat(struct stat* st) const {
  if (::fstat(fd_, st) != 0) return false;
  knownSize_ = static_cast<uint64_t>(st->st_size);
  // Major 0 marks a device with no block device behind it.
  onBlockDevice_ = major(st->st_dev) != 0;
  return true;
}

bool File::Stamp(FileStamp* stamp) const {
  struct stat st {};
  if (!Stat(&st)) return false;
  *stamp = FileStamp::Of(st);
  return true;
}

uint64_t File::Size() const {
  struct stat st {};
  if (!Stat(&st)) return 0;
  const auto size = static_cast<uint64_t>(st.st_size);
  // Counts deferred writes past the disk's end.
  return deferred_ ? std::max(size, deferred_->end) : size;
}

bool File::Truncate(uint64_t size) {
  if (env_.ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
  // Set even when shrinking; the mapping is not touched here.
  knownSize_ = size;
  return true;
}

int File::Reserve(uint64_t size) {
  // posix_fallocate returns its error number instead of setting errno, and that number is passed
  // on.
  const int err = ::posix_fallocate(fd_, 0, static_cast<off_t>(size));
  if (err == 0) knownSize_ = std::max(knownSize_, size);
  return err;
}

bool File::Sync() { return env_.fsync(fd_) == 0; }

namespace {
struct flock Range(short type, uint64_t start, uint64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  // A length of 0 makes the range run to the end of the file and beyond it.
  fl.l_len = static_cast<off_t>(len);
  return fl;
}

// What a failed lock call's errno says.
File::LockResult Failed(int error) {
  if (error == EAGAIN || error == EACCES || error == EWOULDBLOCK) return File::LockResult::kBusy;
  // kRefused: the file system offers no locks; any other error is kError.
  return error == ENOLCK || error == EOPNOTSUPP ? File::LockResult::kRefused : File::LockResult::kError;
}
}  // namespace

// OFD locks belong to this open file description, so two Files in one process conflict with each
// other, and closing another descriptor of the file leaves them in place.
File::LockResult File::Lock(uint64_t start, uint64_t len, bool exclusive) {
  struct flock fl = Range(exclusive ? F_WRLCK : F_RDLCK, start, len);
  // A shared lock needs a readable descriptor, an exclusive one a writable descriptor.
  if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return LockResult::kOk;
  return Failed(errno);
}

File::LockResult File::Probe(uint64_t start, uint64_t len, bool exclusive) const {
  struct flock fl = Range(exclusive ? F_WRLCK : F_RDLCK, start, len);
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return Failed(errno);
  // F_UNLCK means the lock could be taken now; nothing is taken.
  return fl.l_type == F_UNLCK ? LockResult::kOk : LockResult::kBusy;
}

File::LockResult File::Flock(bool exclusive) {
  // Where flock is itself a byte-range lock, it is not taken and is reported granted.
  if (FlockMeetsRanges()) return LockResult::kOk;
  if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return LockResult::kOk;
  return Failed(errno);
}

void File::Unflock() {
  if (!FlockMeetsRanges()) ::flock(fd_, LOCK_UN);
}

bool File::FlockMeetsRanges() const {
  // Network file systems have no block device (their device numbers are major 0), so a
  // file on one needs no fstatfs.
  if (flockMeetsRanges_ < 0 && onBlockDevice_) flockMeetsRanges_ = 0;
  if (flockMeetsRanges_ < 0) {
    // The file systems whose flock the kernel makes a lock of the byte range [0, end of
    // file) (see flock(2)). A FUSE mount's flock is the kernel's own or its daemon's.
    constexpr uint32_t kRanged[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x01021997,  // 9P
    };
    struct statfs fs {};
    // A failed fstatfs counts as not ranged, and the answer is cached.
    flockMeetsRanges_ = ::fstatfs(fd_, &fs) == 0 && std::find(std::begin(kRanged), std::end(kRanged),
                                                                static_cast<uint32_t>(fs.f_type)) != std::end(kRanged);
  }
  return flockMeetsRanges_ == 1;
}

bool File::Unlock(uint64_t start, uint64_t len) {
  struct flock fl = Range(F_UNLCK, start, len);
  return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
}

// The result of unlink is ignored.
void RemoveFile(const std::string& path, const Env& env) { env.unlink(path.c_str()); }

namespace {

// The names in the folder dir that begin with start, the rest of them taken by rest.
std::vector<std::string> NamesIn(const std::string& dir, const std::string& start, bool (*rest)(std::string_view)) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    // "." and ".." also come from readdir, and are kept when they match.
    if (name.starts_with(start) && rest(name.substr(start.size()))) names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

}  // namespace

void RemoveFilesStartingWith(const std::string& prefix, const std::string& keep, const Env& env) {
  const size_t slash = prefix.rfind('/');
  // dir keeps its trailing slash: prefix "a/b_" gives dir "a/" and start "b_"; with no slash, npos
  // + 1 wraps to 0 and start is the whole prefix.
  const std::string dir = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  for (const std::string& name : NamesIn(dir, prefix.substr(slash + 1), [](std::string_view) { return true; })) {
    const std::string path = slash == std::string::npos ? name : dir + name;
    // Compared as spelled, so keep must be written the way dir and name join.
    if (path != keep) RemoveFile(path, env);
  }
}

Status ReplaceFile(const std::string& from, const std::string& to, const Env& env) {
  if (env.rename(from.c_str(), to.c_str()) != 0) {
    const Status s = Status::System(Code::kIo, "cannot rename " + from + " to " + to);
    // On a failed rename the source is removed.
    RemoveFile(from, env);
    return s;
  }
  // The folder is fsynced so the new name survives a crash; a failure to open or sync it is
  // ignored.
  const int fd = env.open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    env.fsync(fd);
    ::close(fd);
  }
  return Status::Ok();
}

std::string TempNameFor(const std::string& path) {
  // "t.dbf" in process 42 gives "t.dbf.tmp42", the form RemoveTempFilesOf looks for.
  return path + ".tmp" + std::to_string(::getpid());
}

std::string SetAside(const std::string& path, const std::string& name, const Env& env) {
  bool noReplace = true;  // false on a file system without that rename (a network share)
  // Tries name, then name2 up to name100; empty when none is free or the rename fails.
  for (int n = 1; n <= 100; ++n) {
    const std::string to = name + (n == 1 ? "" : std::to_string(n));
    if (noReplace) {
      if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
      if (errno == EEXIST) continue;
      // EINVAL or ENOSYS: the file system lacks RENAME_NOREPLACE, so lstat checks for a free name
      // before a plain rename.
      if (errno != EINVAL && errno != ENOSYS) return {};
      noReplace = false;
    }
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) continue;
    return env.rename(path.c_str(), to.c_str()) == 0 ? to : std::string();
  }
  return {};
}

void RemoveTempFilesOf(const std::string& path, const Env& env) {
  const std::string dir = FolderOf(path);
  // Only a suffix of digits, as TempNameFor makes; "t.dbf.tmp" or "t.dbf.tmpx" is left alone.
  const auto pid = [](std::string_view rest) { return !rest.empty() && rest.find_first_not_of("0123456789") == rest.npos; };
  for (const std::string& name : NamesIn(dir, path.substr(path.rfind('/') + 1) + ".tmp", pid)) {
    const std::string temp = dir + "/" + name;
    struct stat st {};
    // Only regular files are removed; with no slash in path the folder is ".".
    if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) env.unlink(temp.c_str());
  }
}

bool FolderGrantsLocks(const std::string& folder, Status* status) {
  // A probe file named per process, so two processes probing at once do not share one.
  const std::string probe = folder + "/.locks" + std::to_string(::getpid());
  std::unique_ptr<File> f = File::CreateNew(probe, status);
  if (!f) return false;
  const bool granted = f->Lock(0, 1, true) == File::LockResult::kOk;
  // status is written unchecked when the lock fails, so it must not be null.
  if (!granted) *status = Status::System(Code::kIo, "cannot lock a file in " + folder);
  ::unlink(probe.c_str());
  return granted;
}

// access checks against the real user, not the effective one.
bool FolderWritable(const std::string& path) { return ::access(FolderOf(path).c_str(), W_OK) == 0; }

}  // namespace xb
