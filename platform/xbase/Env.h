#pragma once
// What the engine takes from the program around it: who hears of each file write, of
// each repair and of the pages its mappings keep, and the clocks of its lock waits, held appends and header dates. One
// Env is in force for the whole engine: the default one (nobody told, the system's
// clocks) until the program, or a test, hands its own to SetEnv, which is the only way
// in. Set it while no engine call runs; the caller keeps its Env alive while in force.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

namespace xb {

struct Env {
  using Clock = std::chrono::steady_clock;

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
  std::function<Clock::time_point()> now = Clock::now;
  std::function<void(Clock::duration)> sleep = [](Clock::duration d) { std::this_thread::sleep_for(d); };
  // The calendar time, whose local date a table's header keeps of its last change.
  std::function<std::time_t()> time = [] { return std::time(nullptr); };

  void Wrote(const std::string& path) const {
    if (wrote) wrote(path);
  }
  void Repaired(const std::string& tablePath, const std::string& what) const {
    if (repaired) repaired(tablePath, what);
  }
};

namespace detail {
extern const Env* inForce;  // never null: the default Env until one is set
}  // namespace detail

// The Env in force (inline: the engine asks on every mapped read).
inline const Env& GetEnv() { return *detail::inForce; }
// Puts env in force (null: the default one); returns the one in force before.
const Env* SetEnv(const Env* env);

}  // namespace xb
