#pragma once
// Another xBase engine's programs (xb-check, xb-deep, xb-ops, xb-append, xb-lock), kept
// beside the repository at ../shared/xbase-peer, run as black boxes in a table's folder.
// A test that uses them starts with XBPEER_OR_SKIP(): skipped where they are absent.

#include <string>
#include <vector>

namespace xbpeer {

// The folder of the programs; "" when it is absent.
std::string Dir();

struct Outcome {
  int exit = -1;       // -1 when it did not start, crashed, or outran the timeout (then killed)
  std::string output;  // standard output and error, then the program's hb_out.log when it left one
};

// Runs the program with args in folder and waits at most timeoutMs. The hb_out.log it
// leaves there is read into the output and removed, so the next run's is its own.
Outcome Run(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
            int timeoutMs = 60000);

}  // namespace xbpeer

#define XBPEER_OR_SKIP() \
  if (xbpeer::Dir().empty()) GTEST_SKIP() << "no xbase-peer folder beside the repository"
