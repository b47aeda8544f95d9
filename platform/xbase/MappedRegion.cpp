/*
 * Copies file bytes out of a read-only shared mapping and survives the SIGBUS raised when the file
 * shrank under it. CopyFromMapping marks the source range in thread-local bounds. The handler
 * swaps a faulting page inside that range for an anonymous zero page, so memcpy finishes, and
 * counts the fault. Copy and Peek then drop the mapping, so the caller reads by pread. Each map,
 * copy and release is reported to the Env's mapped hook through Touched.
 */
#include "platform/xbase/MappedRegion.h"

#include "platform/xbase/Env.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace xb {

namespace {

// The source of the copy this thread is making, and the faults met inside it.
thread_local const char* volatile tFrom = nullptr;
thread_local const char* volatile tTo = nullptr;
thread_local volatile unsigned tFaults = 0;
const uintptr_t gPageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
struct sigaction gPrevious {};

void OnBusError(int sig, siginfo_t* info, void* context) {
  const char* at = static_cast<const char*>(info->si_addr);
  // tFrom and tTo are null outside a copy, so no address matches then and only a fault inside this
  // thread's copy is absorbed.
  if (at >= tFrom && at < tTo) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(at) & ~(gPageSize - 1);
    if (::mmap(reinterpret_cast<void*>(page), gPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      tFaults = tFaults + 1;
      return;  // the copy goes on, reading zeros
    }
  }
  // Not a copy of ours: what was installed before decides.
  if (gPrevious.sa_flags & SA_SIGINFO) {
    if (gPrevious.sa_sigaction) gPrevious.sa_sigaction(sig, info, context);
    return;
  }
  if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(sig);
    return;
  }
  // The default action: returning re-runs the faulting access, which now ends the process.
  std::signal(SIGBUS, SIG_DFL);
}

bool InstallHandler() {
  struct sigaction sa {};
  sa.sa_sigaction = OnBusError;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  return ::sigaction(SIGBUS, &sa, &gPrevious) == 0;
}

// False when the file no longer backed every source byte: dst holds zeros for those,
// and the mapping holds zero pages now.
bool CopyFromMapping(void* dst, const void* src, size_t n) {
  static const bool installed = InstallHandler();
  (void)installed;
  const unsigned faults = tFaults;
  tFrom = static_cast<const char*>(src);
  tTo = static_cast<const char*>(src) + n;
  // The fences keep the compiler from moving the bound stores across the memcpy, so the handler
  // sees them set for the whole copy.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(dst, src, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tFrom = nullptr;
  tTo = nullptr;
  return tFaults == faults;
}

}  // namespace

void MappedRegion::Touched(uint64_t off, uint64_t end, bool released) const {
  if (const auto& mapped = env_.mapped) mapped(this, off, end, released);
}

bool MappedRegion::Due() {
  if (failed_) return false;
  // Counts reads until more than kReadsBeforeMapping have been made. After a failed mmap it never
  // maps again.
  if (reads_ > kReadsBeforeMapping) return true;
  return ++reads_ > kReadsBeforeMapping;
}

bool MappedRegion::Map(uint64_t size) {
  Drop();
  const uint64_t len = size + kSlack;
  void* p = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) {
    failed_ = true;
    return false;
  }
  map_ = static_cast<const char*>(p);
  len_ = len;
  return true;
}

void MappedRegion::Drop() {
  if (map_) {
    ::munmap(const_cast<char*>(map_), len_);
    Touched(0, len_, true);
  }
  map_ = nullptr;
  len_ = 0;
}

MappedRegion::Read MappedRegion::Copy(uint64_t off, void* buf, size_t n, uint64_t size) {
  const uint64_t page = gPageSize;
  const uint64_t last = std::min(size, len_);
  // With 4096-byte pages and size 10000, lastPage is 8192. A copy must end at or before 8192, and
  // the byte probed at 8192 shows whether the file still reaches its last known page.
  const uint64_t lastPage = last == 0 ? 0 : (last - 1) / page * page;
  if (off + n > lastPage) return Read::kUseRead;
  char probe;
  if (!CopyFromMapping(buf, map_ + off, n) || !CopyFromMapping(&probe, map_ + lastPage, 1)) {
    Drop();
    return Read::kShortened;
  }
  Touched(off, off + n, false);
  Touched(lastPage, lastPage + 1, false);
  ReleaseBehind(off, off + n);
  return Read::kCopied;
}

bool MappedRegion::Peek(uint64_t off, void* buf, size_t n) {
  if (CopyFromMapping(buf, map_ + off, n)) {
    Touched(off, off + n, false);
    return true;
  }
  Drop();
  return false;
}

void MappedRegion::ReleaseRunBefore(uint64_t off) {
  const uint64_t page = gPageSize;
  // Pages from keptFrom_, rounded up to a page, to the page start at or below off - kKeptBehind
  // are released. With 4096-byte pages and off - kKeptBehind = 11808, stop is 8192.
  const uint64_t stop = (off - kKeptBehind) / page * page;
  Release((keptFrom_ + page - 1) / page * page, stop);
  keptFrom_ = stop;
}

void MappedRegion::Release(uint64_t begin, uint64_t stop) {
  // MADV_DONTNEED on a shared file mapping drops the pages from this process, and later reads
  // fault them back in from the file. Only a successful advice is reported.
  if (stop > begin && ::madvise(const_cast<char*>(map_) + begin, stop - begin, MADV_DONTNEED) == 0)
    Touched(begin, stop, true);
}

}  // namespace xb
