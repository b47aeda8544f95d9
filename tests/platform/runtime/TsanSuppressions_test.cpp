// Under ThreadSanitizer (the TSan build defines TSAN_RACE_PROBE): the threaded tests'
// suppressions keep quiet only what Qt's own code does, so a race of ours that Qt's
// thread pool and a Qt timer reach (tests/tsan/RaceProbe.cpp) is still reported.
#if defined(TSAN_RACE_PROBE)

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/database/ProcessTestSupport.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

TEST(TsanSuppressions, LeaveOurRaceReachedThroughQtReported) {
  struct Case {
    const char* name;
    std::string options;
  };
  for (const Case& c : {Case{"with the suppressions", "TSAN_OPTIONS=suppressions=" TSAN_SUPPRESSIONS},
                        Case{"without", "TSAN_OPTIONS="}}) {
    SCOPED_TRACE(c.name);
    std::string options = c.options, program = TSAN_RACE_PROBE;
    char* argv[] = {program.data(), nullptr};
    char* envp[] = {options.data(), nullptr};
    proctest::Child probe([&](int, int out) {
      dup2(out, STDERR_FILENO);
      execve(argv[0], argv, envp);
      return 127;
    });
    const std::string report = probe.ReceiveAll();
    EXPECT_EQ(probe.Finish(), 66) << report;  // the tool's exit code once it reported
    EXPECT_THAT(report, ContainsRegex("SUMMARY: ThreadSanitizer: data race [^ ]*RaceProbe\\.cpp:[0-9]+ in Bump\\(\\)"));
    EXPECT_THAT(report, HasSubstr("ThreadSanitizer: reported 1 warnings"));
  }
}

}  // namespace

#endif
