#pragma once
// Other processes of the tests: a forked child running a function (with or without
// pipes to talk to it), a program run to its end for its output, and this test program
// run again for one of its tests.

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace proctest {

// Returns once the clock that stamps file times (the system's coarse clock) has moved
// on: every write made before is then told from the next by the files' times.
inline void LetTheFileClockTick() {
  timespec start{}, now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &start);
  do {
    sched_yield();
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
  } while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

// Runs `body` in a forked child that ends with its result: the child's pid.
inline pid_t Fork(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// Waits for the child: its exit code, 128 + the signal that ended it, or -1.
inline int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs each body in a child of its own, all at once: their exit codes, in order.
inline std::vector<int> RunTogether(const std::vector<std::function<int()>>& bodies) {
  std::vector<int> codes;
  for (const auto& body : bodies) codes.push_back(Fork(body));
  for (int& code : codes) code = Wait(code);
  return codes;
}

// This test program run again for `test` ("Suite.Name", or a gtest filter) alone, `jobs`
// ("NAME=value") put first in its environment, its output dropped unless `quiet` is
// false: its pid. The fork only execs (a forked Qt copy cannot paint).
inline pid_t RunTest(const char* test, std::vector<std::string> jobs, bool quiet = true) {
  std::vector<char*> envp;
  for (std::string& job : jobs) envp.push_back(job.data());
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  std::string name = "test", filter = std::string("--gtest_filter=") + test;
  char* argv[] = {name.data(), filter.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    if (quiet) dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  return pid;
}
inline pid_t RunTest(const char* test, std::string job) { return RunTest(test, std::vector<std::string>{std::move(job)}); }

// The same under the preloaded library at `shim` (tests/platform/xbase/shim), its mode
// in STOVREL_NETSHIM, the output kept: its pid. The sanitizer lets the library go first.
inline pid_t RunTestUnder(const char* shim, const char* mode, const char* test) {
  const char* asan = getenv("ASAN_OPTIONS");
  return RunTest(test,
                 {std::string("LD_PRELOAD=") + shim, std::string("STOVREL_NETSHIM=") + mode,
                  std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan != nullptr ? std::string(":") + asan : "")},
                 false);
}

// A child process running `body` with a pipe from the test (`in`) and one to it (`out`),
// sent `endSignal` (when not 0) before it is waited for at the end of the object.
class Child {
 public:
  explicit Child(const std::function<int(int in, int out)>& body, int endSignal = 0) : end_(endSignal) {
    if (pipe(to_) != 0 || pipe(from_) != 0) return;
    if ((pid_ = fork()) == 0) {
      close(to_[1]);
      close(from_[0]);
      _exit(body(to_[0], from_[1]));
    }
    close(to_[0]);
    close(from_[1]);
  }
  ~Child() {
    if (pid_ > 0 && end_ != 0) kill(pid_, end_);
    Finish();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  // True until the child ends (it is left to Finish to wait for).
  bool Running() const {
    siginfo_t info{};
    return pid_ > 0 && waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }
  void Send(char c) { (void)!write(to_[1], &c, 1); }
  // The child's next byte; '?' when it ended without one.
  char Receive() {
    char c = '?';
    return read(from_[0], &c, 1) == 1 ? c : '?';
  }
  // What the child writes until it ends, or up to `end`.
  std::string ReceiveAll(char end = '\0') {
    std::string all;
    for (char c; read(from_[0], &c, 1) == 1 && (end == '\0' || c != end);) all += c;
    return all;
  }
  // Closes the pipe to the child (its read sees the end) and waits: its exit code.
  int Finish() {
    if (pid_ <= 0) return exit_;
    close(to_[1]);
    exit_ = Wait(pid_);
    pid_ = -1;
    close(from_[0]);
    return exit_;
  }

 private:
  int to_[2] = {-1, -1}, from_[2] = {-1, -1}, exit_ = -1, end_;
  pid_t pid_ = -1;
};

// A program run to its end: its exit code (as Wait gives it; 127: it did not start) and
// what it wrote to the output it was run for.
struct Ran {
  int exit;
  std::string output;
};

// Runs `argv` (argv[0] a path, or a name looked up in PATH) in a child, with `env` as its
// whole environment (this process's when empty), reading what it writes to `fd`
// (STDOUT_FILENO or STDERR_FILENO) until it ends. Fork and exec, not QProcess: QProcess
// starts its child sharing this process's memory (clone with CLONE_VM), where
// ThreadSanitizer's clone interceptor takes the child for a fork and resets this
// process's record of its threads.
inline Ran RunProgram(std::vector<std::string> argv, int fd, std::vector<std::string> env = {}) {
  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  Child program([&](int, int out) {
    dup2(out, fd);
    execvpe(args[0], args.data(), env.empty() ? environ : envp.data());
    return 127;
  });
  std::string output = program.ReceiveAll();
  return {program.Finish(), std::move(output)};
}

}  // namespace proctest
