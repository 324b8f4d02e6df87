#pragma once
// What a test does when something it needs is missing here (a tool, a network namespace, a free
// port). A skipped test proves nothing, so under CI (env CI set, not empty) it fails; elsewhere it
// skips. Either way it gives the reason. tests/prerequisite.sh is the same rule for the test scripts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tessary::test {

inline bool fnRunsUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

}  // namespace tessary::test

// Ends the current test (or its SetUp) because `why` (text) is missing, as above.
#define TESSARY_PREREQUISITE_MISSING(why)                                                        \
  do {                                                                                           \
    const std::string tessary_missing_ = (why);                                                  \
    if (::tessary::test::fnRunsUnderCi()) {                                                      \
      GTEST_FAIL() << tessary_missing_ << " (CI is set: a missing prerequisite fails the test)"; \
    }                                                                                            \
    GTEST_SKIP() << tessary_missing_;                                                            \
  } while (false)
