#pragma once
// What the engine takes from the program around it: the system calls of its files, who
// hears of each file write, of each repair and of the pages its mappings keep, and the
// clocks of its lock waits, held appends and header dates. Each CODE4 holds the Env it
// was made with (d4init_v) and hands it to every file it opens; the caller keeps it
// alive and unchanged while an engine call runs.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace xb {

struct Env {
  using Clock = std::chrono::steady_clock;

  // The system calls of the engine's files (File.h), each as the system's own: -1 with
  // errno set on failure (a test fails a chosen write so).
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* buf, size_t n, off_t off)> pread;
  std::function<ssize_t(int fd, const void* buf, size_t n, off_t off)> pwrite;
  std::function<int(int fd)> fsync;  // of a file, or of a folder's names
  std::function<int(int fd, off_t size)> ftruncate;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path)> unlink;
  // Called with the file's path after each write that reached it (tests stop a writer
  // there). Null: nobody is told.
  std::function<void(const std::string& path)> wrote;
  // Called with a table's path and what was done when the engine finished or undid an
  // operation on it that a writer stopped part-way left, or set aside a file beside it
  // that made no sense (the program logs it). Null: nobody is told.
  std::function<void(const std::string& tablePath, const std::string& what)> repaired;
  // Called with a mapping of a file (its address as a key) and the bytes [off, end) of it
  // that a read touched (released false) or that were given back or unmapped (released
  // true); tests count the pages a walk keeps. Null: nobody is told.
  std::function<void(const void* region, uint64_t off, uint64_t end, bool released)> mapped;
  // The clock of lock waits and of the age of held appends, and the pause between
  // lock attempts.
  std::function<Clock::time_point()> now;
  std::function<void(Clock::duration)> sleep;
  // The calendar time, whose local date a table's header keeps of its last change.
  std::function<std::time_t()> time;

  Env();  // the system's calls and clocks, nobody told
  void Repaired(const std::string& tablePath, const std::string& what) const {
    if (repaired) repaired(tablePath, what);
  }
};

const Env& DefaultEnv();  // an Env(), for the engines handed none

}  // namespace xb
