// The checks repeat for every kill point: optimised even in a debug build.
#pragma GCC optimize("O2")
#include "tests/platform/xbase/KillPoints.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "platform/xbase/EngineState.h"
#include "platform/xbase/Env.h"
#include "platform/xbase/File.h"
#include "platform/xbase/TableFiles.h"
#include "tests/platform/xbase/RawCdx.h"
#include "tests/platform/xbase/XbaseTestUtil.h"

namespace xbtest {

namespace {
// Holds the writes left before the kill. The hook is a captureless lambda, so the count lives here
// where it can reach it, and each call of KillAtWrite resets it.
int gWritesBeforeKill = 0;
}  // namespace

// Only one env is hooked at a time, so a nonzero call while one is hooked only resets the count,
// even when it names another env. Example: KillAtWrite(3) raises SIGKILL inside the third call of
// env.wrote, since the first two calls bring the count to 2 and then 1.
void KillAtWrite(int writes, xb::Env& env) {
  static std::function<void(const std::string&)> before;
  static xb::Env* killing = nullptr;
  gWritesBeforeKill = writes;
  // The exchange clears killing, so the saved hook is put back exactly once and a second
  // KillAtWrite(0) does nothing.
  if (writes == 0 && killing) std::exchange(killing, nullptr)->wrote = std::move(before);
  if (writes == 0 || killing) return;
  killing = &env;
  // The kill hook replaces the env's own hook rather than calling it, so that hook does not run
  // while killing.
  before = std::exchange(env.wrote, [](const std::string&) { if (--gWritesBeforeKill == 0) raise(SIGKILL); });
}

std::string TagsMissRows(const std::string& path, bool whole, const std::set<uint32_t>* named) {
  const std::string dbf = xbtest::ReadFile(path), cdx = xbtest::ReadFile(xb::CompanionPath(path, "cdx"));
  const xbtest::DbfLayout layout(dbf);
  // records, taken from the file's size, may exceed count. Slots past the count are checked only
  // when live, that is, not starting with '*'.
  const size_t count = layout.count, records = layout.Whole(dbf.size());
  const auto record = [&](uint32_t n) { return dbf.data() + layout.At(n); };
  Engine e;
  code4readOnly(e, 1);
  DATA4* d = d4open(e, path.c_str());
  if (!d) return "cannot open";
  std::string problem;
  const std::map<std::string, uint32_t> headers = rawcdx::TagHeaders(cdx);
  for (auto& t : d->tags) {
    const std::string at = " tag " + t->name + ": ";
    if (headers.count(t->name) == 0) {
      problem += at + "not in the directory;";
      continue;
    }
    rawcdx::Tag raw(cdx, headers.at(t->name), t->type == xb::KeyType::kNumeric);
    std::string walkProblem;
    std::vector<rawcdx::Entry> walked = raw.Walk(&walkProblem), found = raw.Found(&walkProblem);
    if (!walkProblem.empty()) problem += at + "another program's reading:" + walkProblem;
    // Both start as the raw walk, so with whole, where our walks are skipped, they find nothing
    // missing. ours[1] is the forward walk and ours[0] the backward one, which is reversed below
    // into ascending order.
    std::vector<rawcdx::Entry> ours[2] = {walked, walked};
    // The shared lock covers our walks and our seeks, up to UnlockShared.
    d->index->LockShared();
    for (const bool forward : {true, false}) {
      if (whole) break;
      ours[forward].clear();
      auto c = d->index->NewCursor(t->index);
      for (bool ok = forward ? c->First() : c->Last(); ok; ok = forward ? c->Next() : c->Prev()) {
        ours[forward].emplace_back(c->Key(), c->RecNo());
      }
      if (!c->LastStatus().ok()) problem += at + "our walk: " + c->LastStatus().message() + ";";
    }
    std::reverse(ours[false].begin(), ours[false].end());
    std::vector<rawcdx::Entry> expected, sought;
    rawcdx::Entry entry;
    for (uint32_t n = 1; n <= records; ++n) {
      const char* rec = record(n);
      // Deleted records past the count, and records KeyOf gives no key for, expect no entry.
      if ((n > count && rec[0] == '*') || !t->KeyOf(rec, &entry.first)) continue;
      entry.second = n;
      expected.push_back(entry);
    }
    std::sort(expected.begin(), expected.end());
    // Each expected entry must be reached by seeking its key and record number, and the cursor
    // must land on that same entry. With whole, every entry counts as sought.
    for (auto c = d->index->NewCursor(t->index); const rawcdx::Entry& e : expected) {
      if (whole || (c->SeekEntry(e.first, e.second) && c->RecNo() == e.second && c->Key() == e.first)) sought.push_back(e);
    }
    d->index->UnlockShared();
    const std::pair<const char*, std::vector<rawcdx::Entry>*> readers[] = {
        {"another program's seek", &found}, {"another program's walk", &walked}, {"our seek", &sought},
        {"our forward walk", &ours[1]}, {"our backward walk", &ours[0]}};
    for (const auto& [by, seen] : readers) {
      // Sorting here also leaves walked sorted for the set_difference of extra entries below. Walk
      // itself has already reported any order faults.
      if (!std::is_sorted(seen->begin(), seen->end())) std::sort(seen->begin(), seen->end());
      std::vector<rawcdx::Entry> missing;
      // An entry counts as missing when no entry of this reader has both its key and its record
      // number.
      std::set_difference(expected.begin(), expected.end(), seen->begin(), seen->end(), std::back_inserter(missing));
      for (const rawcdx::Entry& e : missing) {
        problem += at + "record " + std::to_string(e.second) + (e.second > count ? " (live, past the count)" : "") +
                   " not found by " + by + ";";
      }
    }
    // Extra entries are looked for only with whole or named.
    if (!whole && !named) continue;
    if (const std::string broken = whole ? raw.Whole() : ""; !broken.empty()) problem += at + broken;
    std::vector<rawcdx::Entry> extra;
    std::set_difference(walked.begin(), walked.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    for (const rawcdx::Entry& e : extra) {
      if (named && named->count(e.second)) continue;
      // Without named, an extra entry is tolerated only for a deleted record within the count.
      // With named, any extra entry that is not of a named record is reported. Example: with
      // whole, if live record 5 within the count still has a stale key in the tag, that old entry
      // is in walked but not in expected, so it is reported.
      if (e.second > count || record(e.second)[0] != '*' || named) {
        problem += at + "holds an entry of record " + std::to_string(e.second) + " that is not its;";
      }
    }
  }
  // Check runs in every case, but its status is added only with whole.
  if (const xb::Status s = d->index->Check(); whole && !s.ok()) problem += " our check: " + s.message();
  d4close(d);
  return problem;
}

// With 8 CPUs allowed, worker 0 takes kill points 1, 9, 17 and worker 1 takes 2, 10, 18. If
// sched_getaffinity fails, 4 workers are used. Each worker stops once its own run sets done, so
// every worker runs until its first kill point past the writer's end.
void ForEachKillPoint(const std::function<std::string(int writes, bool* done)>& run, int out) {
  cpu_set_t cpus;
  const int workers = std::max(4, sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0);
  std::vector<pid_t> kids;
  for (int w = 0; w < workers; ++w) {
    kids.push_back(Spawn([&, w] {
      bool done = false;
      for (int writes = 1 + w; !done; writes += workers) {
        const std::string problem = run(writes, &done);
        // done means the writer ended before this kill point was reached.
        if (done) std::printf("[kill] the writer ended by itself after %d writes\n", writes - 1), std::fflush(stdout);
        if (problem.empty()) continue;
        const std::string line = "killed after write " + std::to_string(writes) + ":" + problem + "\n";
        // Each line goes out in a single write call. In KillPointProblems that descriptor is
        // opened with O_APPEND. A short write ends the worker with 2, which the EXPECT below
        // reports.
        if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 2;
      }
      return 0;
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(Wait(k), 0);
}

// Only the folder's regular files at its top level are kept, keyed by bare name; subfolders are
// left out.
Files SaveFiles(const std::string& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

// Writes each saved file to dir/name. Files already in dir that files does not name are not
// touched.
void WriteFiles(const std::string& dir, const Files& files) {
  for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
}

// Each kill point gets its own fresh copy of saved, so damage from one kill never reaches another
// run. The problem lines of all workers meet in one log file in a folder of its own, which is read
// back whole after every worker has been waited for.
std::string KillPointProblems(const Files& saved,
                              const std::function<std::string(const std::string& dir, int writes, bool* done)>& run) {
  const std::string log = NewDir() + "/problems";
  const int out = ::open(log.c_str(), O_CREAT | O_RDWR | O_APPEND, 0600);
  if (out < 0) return "cannot make " + log;
  ForEachKillPoint([&](int writes, bool* done) {
    const std::string dir = NewDir();
    WriteFiles(dir, saved);
    const std::string problem = run(dir, writes, done);
    std::filesystem::remove_all(dir);
    return problem;
  }, out);
  ::close(out);
  return ReadFile(log);
}

}  // namespace xbtest
