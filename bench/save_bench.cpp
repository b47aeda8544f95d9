// save_bench <folder> [--alone | --turns] [--saves N]
// Times a transaction save as the program's saves call the engine, on a database folder
// written once by make_database (e.g. `make_database /data/db 10000 1000000`) and kept:
//   append: open svltran, append one row (rowid selected, d4appendUnlock), close;
//   change: open svltran, seek a row by rowid, lock it, change PRODID or TRANDATE
//           (every other save), flush, unlock, close.
// Each process makes N saves of each kind (20 by default), the appends first. Alone: one
// process; in turns: two at once, each its own N saves. Both by default. Prints each
// kind's median and worst time and how many saves the engine refused (any non-zero
// result), with the goals beside them: median <= 5 ms alone, <= 10 ms in turns, none
// refused. Exit 0 when every goal is met, 1 when one is missed, 2 when it cannot run.
// The saves stay in the folder (N appended rows per process per run).
// The saving processes are this program run again with --worker; they start together
// when the first one writes a byte to their input.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/ProgramEngine.h"
#include "platform/xbase/Engine.h"

namespace {

constexpr double kGoalAloneMs = 5, kGoalTurnsMs = 10;

struct Sample {
  char kind;  // 'a' append, 'c' change
  double ms;
  int rc;  // the first non-zero engine result of the save, else 0
};

// The first non-zero of the results, in order.
int FirstFailure(std::initializer_list<int> results) {
  for (int rc : results) {
    if (rc != 0) return rc;
  }
  return 0;
}

// One save on a fresh open of svltran; the record numbers run from rowid 1000 on, as
// make_database writes them, so the next row's id is 1000 + the count.
int Save(CODE4* c, const std::string& table, char kind, int i, long products, std::mt19937& rng) {
  DATA4* d = d4open(c, table.c_str());
  if (d == nullptr) {
    const int code = code4errorCode(c, 0);
    return code != 0 ? code : e4open;
  }
  const int selected = d4tagSelect(d, d4tag(d, "ROWID"));
  const long count = d4recCountDo(d);
  int rc = 0;
  if (kind == 'a') {
    rc = FirstFailure({selected, count < 0 ? static_cast<int>(count) : 0, d4appendStartVB(d, 0), d4blank(d),
                       f4assignDouble(d4field(d, "ROWID"), 1000.0 + count),
                       f4assignDouble(d4field(d, "PRODID"), 1000.0 + static_cast<double>(rng() % products)),
                       f4assignNVB(d4field(d, "TRANDATE"), "20240101", 8),
                       f4assignDouble(d4field(d, "TRANTYPE"), 1), d4appendUnlock(d)});
  } else {
    const int found = count > 0 ? d4seekDouble(d, 1000.0 + static_cast<double>(rng() % count)) : r4eof;
    rc = FirstFailure({selected, found});
    if (rc == 0 && (rc = d4lock(d, d4recNo(d))) == 0) {
      char date[16];
      std::snprintf(date, sizeof date, "%04u%02u%02u", 2015 + unsigned(rng() % 10), 1 + unsigned(rng() % 12),
                    1 + unsigned(rng() % 28));
      rc = i % 2 == 0 ? f4assignDouble(d4field(d, "PRODID"), 1000.0 + static_cast<double>(rng() % products))
                      : f4assignNVB(d4field(d, "TRANDATE"), date, 8);
      rc = FirstFailure({rc, d4flush(d), d4unlock(d)});
    }
  }
  return FirstFailure({rc, d4close(d)});
}

// A saving process: waits for the start byte on its input, then prints "kind ms rc"
// per save.
int Worker(const std::string& folder, int saves, unsigned seed) {
  CODE4* c = ProgramEngine();
  if (c == nullptr) return 2;
  long products = 0;
  if (DATA4* p = d4open(c, (folder + "/svlprod.dbf").c_str())) {
    products = d4recCountDo(p);
    d4close(p);
  }
  if (products <= 0) {
    std::fprintf(stderr, "save_bench: no products in %s/svlprod.dbf\n", folder.c_str());
    return 2;
  }
  char start;
  if (::read(STDIN_FILENO, &start, 1) != 1) return 2;
  std::mt19937 rng(seed);
  const std::string table = folder + "/svltran.dbf";
  for (const char kind : {'a', 'c'}) {
    for (int i = 0; i < saves; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      const int rc = Save(c, table, kind, i, products, rng);
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
      std::printf("%c %.4f %d\n", kind, took.count(), rc);
    }
  }
  d4initUndo(c);
  return 0;
}

// This program run `processes` times at once as workers: every save of them all, or
// nothing when one failed.
std::vector<Sample> RunWorkers(const std::string& folder, int processes, int saves) {
  struct Running {
    pid_t pid;
    int in, out;
  };
  std::vector<Running> running;
  for (int p = 0; p < processes; ++p) {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(toChild[0], STDIN_FILENO), ::dup2(fromChild[1], STDOUT_FILENO);
      std::string n = std::to_string(saves), seed = std::to_string(std::random_device{}() + p);
      std::string self = "save_bench", worker = "--worker", dir = folder;
      char* argv[] = {self.data(), worker.data(), dir.data(), n.data(), seed.data(), nullptr};
      ::execv("/proc/self/exe", argv);
      _exit(127);
    }
    ::close(toChild[0]), ::close(fromChild[1]);
    running.push_back({pid, toChild[1], fromChild[0]});
  }
  for (const Running& r : running) (void)!::write(r.in, "go", 1);
  std::vector<Sample> samples;
  bool failed = false;
  for (const Running& r : running) {
    FILE* out = ::fdopen(r.out, "r");
    Sample s{};
    while (std::fscanf(out, " %c %lf %d", &s.kind, &s.ms, &s.rc) == 3) samples.push_back(s);
    std::fclose(out);
    ::close(r.in);
    int status = 0;
    failed |= ::waitpid(r.pid, &status, 0) != r.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  if (failed) return {};
  return samples;
}

// Prints a line per kind; whether every goal was met.
bool Report(const char* run, const std::vector<Sample>& samples, double goalMs) {
  bool met = true;
  for (const auto& [kind, name] : {std::pair{'a', "append"}, std::pair{'c', "change"}}) {
    std::vector<double> ms;
    int refused = 0, firstRefusal = 0;
    for (const Sample& s : samples) {
      if (s.kind != kind) continue;
      ms.push_back(s.ms);
      if (s.rc != 0 && refused++ == 0) firstRefusal = s.rc;
    }
    if (ms.empty()) continue;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    const bool ok = median <= goalMs && refused == 0;
    met &= ok;
    std::printf("%-8s %-6s  median %9.3f ms  worst %9.3f ms  refused %d/%zu", run, name, median, ms.back(),
                refused, n);
    if (refused != 0) std::printf(" (first: %d)", firstRefusal);
    std::printf("   goal median <= %g ms, none refused: %s\n", goalMs, ok ? "met" : "MISSED");
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--worker") == 0) {
    return Worker(argv[2], std::atoi(argv[3]), static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
  }
  std::string folder;
  bool alone = true, turns = true, bad = false;
  int saves = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--alone") {
      turns = false;
    } else if (arg == "--turns") {
      alone = false;
    } else if (arg == "--saves" && i + 1 < argc) {
      saves = std::atoi(argv[++i]);
    } else {
      bad |= !folder.empty() || arg[0] == '-';
      folder = arg;
    }
  }
  if (bad || folder.empty() || saves < 1 || (!alone && !turns)) {
    std::fprintf(stderr, "usage: save_bench <folder made by make_database> [--alone | --turns] [--saves N]\n");
    return 2;
  }
  std::printf("%d saves of each kind per process on %s/svltran.dbf\n", saves, folder.c_str());
  bool met = true;
  for (const auto& [run, processes, goal] : {std::tuple{"alone", 1, kGoalAloneMs}, std::tuple{"in turns", 2, kGoalTurnsMs}}) {
    if (processes == 1 ? !alone : !turns) continue;
    const std::vector<Sample> samples = RunWorkers(folder, processes, saves);
    if (samples.empty()) {
      std::fprintf(stderr, "save_bench: a saving process failed on %s\n", folder.c_str());
      return 2;
    }
    met &= Report(run, samples, goal);
    std::fflush(stdout);
  }
  return met ? 0 : 1;
}
