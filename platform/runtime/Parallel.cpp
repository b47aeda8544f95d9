#include "platform/runtime/Parallel.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace rt {
namespace {

// The ranges of one call, shared with the threads offered them. Ranges are claimed in
// turn, so that a thread that comes late (the machine is busy) finds its range done by
// another, and the caller waits only for ranges begun, never for a thread to come: a
// late thread finds nothing left and goes without touching the caller's work.
struct Ranges {
  std::atomic<size_t> next = 0;
  size_t n = 0, count = 0;
  const std::function<void(size_t, size_t)>* work = nullptr;  // valid until every range is done
  std::mutex lock;
  std::condition_variable finished;
  size_t done = 0;
  std::exception_ptr failure;  // the first

  void Run() {
    for (size_t r; (r = next++) < count;) {
      std::exception_ptr thrown;
      try {
        (*work)(n * r / count, n * (r + 1) / count);
      } catch (...) {
        thrown = std::current_exception();
      }
      const std::lock_guard<std::mutex> hold(lock);
      if (thrown && !failure) failure = thrown;
      if (++done == count) finished.notify_all();
    }
  }
};

// Threads kept waiting for ranges, started as calls first need them: a call wakes them
// instead of starting threads of its own. Never destroyed, as its threads outlive the
// program's static objects. A call's offer may be taken late, or never (the threads are
// busy): its caller runs what no thread took. A forked child has none of the threads,
// and the pool's lock may have been held by one of them at the fork: it offers nothing
// there.
class Pool {
 public:
  static Pool& Get() {
    static Pool* const pool = new Pool();
    return *pool;
  }
  // Offers `ranges` to `threads` of the pool's threads, started first where the pool has
  // fewer: one entry, queued whole or (the queue's room cannot grow) not at all; false
  // in a forked child.
  bool Offer(const std::shared_ptr<Ranges>& ranges, size_t threads) {
    if (getpid() != creator_) return false;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      for (; started_ < threads && !refused_; ++started_) {
        try {
          std::thread([this] { Serve(); }).detach();
        } catch (const std::system_error&) {
          refused_ = true;  // fewer threads: callers do more themselves
        }
      }
      offers_.push_back({ranges, threads});
    }
    wake_.notify_all();
    return true;
  }

 private:
  struct Offered {
    std::shared_ptr<Ranges> ranges;
    size_t takers;  // threads still to take it
  };

  Pool() : creator_(getpid()) {}
  void Serve() {
    for (;;) {
      std::shared_ptr<Ranges> ranges;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return !offers_.empty(); });
        Offered& front = offers_.front();
        ranges = front.ranges;
        if (--front.takers == 0) offers_.pop_front();
      }
      ranges->Run();
    }
  }

  const pid_t creator_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Offered> offers_;
  size_t started_ = 0;
  bool refused_ = false;  // the system started no more
};

// What a test set (TestParallelism); 0: nothing.
std::atomic<size_t> testThreads = 0, testRecords = 0;

// The parts of `text` between the separators (an empty part where two meet or at an end).
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find(separator, at), text.size());
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// Whether `item` is one of the comma-separated items of `list`.
bool HasItem(std::string_view list, std::string_view item) {
  const std::vector<std::string_view> items = Split(list, ',');
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A cgroup hierarchy: the process's group in it, where it is mounted and the group the
// mount shows.
struct Hierarchy {
  std::string group, mount, top;
  bool mounted = false;
};

// Runs read(folder) on the folder of the process's group in `h` and on those above it,
// up to the mount's. A group outside what the mount shows is read at the mount.
template <class Read>
void EachGroupUp(const std::string& root, const Hierarchy& h, Read read) {
  std::string path = h.group;
  if (h.top != "/") {
    const bool inside = path.rfind(h.top, 0) == 0 && (path.size() == h.top.size() || path[h.top.size()] == '/');
    path = inside ? path.substr(h.top.size()) : std::string();
  }
  for (;;) {
    read(root + h.mount + path);
    const size_t slash = path.rfind('/');
    if (path.empty() || path == "/" || slash == std::string::npos) break;
    path.resize(slash);
  }
}

// The first line of a file; "" when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

size_t CpusOfQuota(std::string_view cpuMax) {
  const size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return 0;
  uint64_t quota = 0, period = 0;
  const std::string_view q = cpuMax.substr(0, space), p = cpuMax.substr(space + 1);
  if (std::from_chars(q.data(), q.data() + q.size(), quota).ec != std::errc{} || quota == 0) return 0;
  const auto read = std::from_chars(p.data(), p.data() + p.size(), period);
  if (read.ec != std::errc{} || period == 0) return 0;
  return static_cast<size_t>(std::max<uint64_t>(1, (quota + period - 1) / period));
}

size_t UsableCpus() {
  size_t cpus = std::thread::hardware_concurrency();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<size_t>(CPU_COUNT(&set));
  if (const size_t quota = CgroupCpus(""); quota > 0) cpus = std::min(cpus, quota);
  return std::max<size_t>(cpus, 1);
}

size_t CgroupCpus(const std::string& root) {
  // The process's group in the v2 hierarchy ("0::<group>") and in the v1 cpu
  // controller's ("<n>:cpu,cpuacct:<group>").
  Hierarchy v2, v1;
  std::ifstream groups(root + "/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string_view controllers = std::string_view(line).substr(a + 1, b - a - 1);
    if (line.compare(0, a, "0") == 0 && controllers.empty()) v2.group = line.substr(b + 1);
    if (HasItem(controllers, "cpu")) v1.group = line.substr(b + 1);
  }
  // Where they are mounted: "<id> <parent> <dev> <top> <mount> <options> [<tag>...] -
  // <type> <source> <super options>", the first mount of each.
  std::ifstream mounts(root + "/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    const std::vector<std::string_view> f = Split(line, ' ');
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (dash - f.begin() < 6 || f.end() - dash < 4) continue;
    Hierarchy* h = dash[1] == "cgroup2" ? &v2 : dash[1] == "cgroup" && HasItem(dash[3], "cpu") ? &v1 : nullptr;
    if (h == nullptr || h->mounted || h->group.empty()) continue;
    h->top = std::string(f[3]);
    h->mount = std::string(f[4]);
    h->mounted = true;
  }
  size_t least = 0;
  const auto take = [&least](size_t cpus) {
    if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
  };
  if (v2.mounted) EachGroupUp(root, v2, [&](const std::string& dir) { take(CpusOfQuota(FirstLine(dir + "/cpu.max"))); });
  if (v1.mounted) {
    EachGroupUp(root, v1, [&](const std::string& dir) {
      take(CpusOfQuota(FirstLine(dir + "/cpu.cfs_quota_us") + " " + FirstLine(dir + "/cpu.cfs_period_us")));
    });
  }
  return least;
}

size_t ParallelThreads() {
  if (const size_t forced = testThreads) return forced;
  static const size_t threads = std::clamp<size_t>(UsableCpus(), 1, 16);
  return threads;
}

size_t RecordsPerRange(size_t usual) {
  const size_t forced = testRecords;
  return forced > 0 ? forced : usual;
}

TestParallelism::TestParallelism(size_t threads, size_t recordsPerRange)
    : threads_(testThreads), records_(testRecords) {
  if (threads > 0) testThreads = threads;
  if (recordsPerRange > 0) testRecords = recordsPerRange;
}

TestParallelism::~TestParallelism() {
  testThreads = threads_;
  testRecords = records_;
}

void ParallelRanges(size_t n, size_t minRange, const std::function<void(size_t begin, size_t end)>& work) {
  minRange = std::max<size_t>(minRange, 1);
  const size_t count = std::min(ParallelThreads(), n / minRange);
  if (count < 2) {
    if (n > 0) work(0, n);
    return;
  }
  auto ranges = std::make_shared<Ranges>();
  ranges->n = n;
  ranges->count = count;
  ranges->work = &work;
  bool offered = false;
  try {
    offered = Pool::Get().Offer(ranges, count - 1);
  } catch (const std::bad_alloc&) {
    // Nothing was queued: this thread runs every range.
  }
  if (!offered) {
    work(0, n);
    return;
  }
  ranges->Run();
  std::unique_lock<std::mutex> hold(ranges->lock);
  ranges->finished.wait(hold, [&] { return ranges->done == count; });
  if (ranges->failure) std::rethrow_exception(ranges->failure);
}

}  // namespace rt
