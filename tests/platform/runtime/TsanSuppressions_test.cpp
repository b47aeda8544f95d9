// Under ThreadSanitizer (the TSan build defines TSAN_RACE_PROBE): the threaded tests'
// suppressions keep quiet only what Qt's own code does, so a race of ours that Qt's
// thread pool and a Qt timer reach (tests/tsan/RaceProbe.cpp) is still reported.
#if defined(TSAN_RACE_PROBE)

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/database/ProcessTestSupport.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

TEST(TsanSuppressions, LeaveOurRaceReachedThroughQtReported) {
  // With the suppressions and without.
  for (const char* options : {"TSAN_OPTIONS=suppressions=" TSAN_SUPPRESSIONS, "TSAN_OPTIONS="}) {
    SCOPED_TRACE(options);
    const proctest::Ran probe = proctest::RunProgram({TSAN_RACE_PROBE}, STDERR_FILENO, {options});
    const std::string& report = probe.output;
    EXPECT_EQ(probe.exit, 66) << report;  // the tool's exit code once it reported
    EXPECT_THAT(report, ContainsRegex("SUMMARY: ThreadSanitizer: data race [^ ]*RaceProbe\\.cpp:[0-9]+ in Bump\\(\\)"));
    EXPECT_THAT(report, HasSubstr("ThreadSanitizer: reported 1 warnings"));
  }
}

}  // namespace

#endif
