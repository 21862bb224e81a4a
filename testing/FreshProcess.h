// Runs a test body in a fresh copy of the test program: the application
// object, the window class and the main application are process-wide and
// set once, so each case that builds an application starts from a clean
// process. Failures inside the body make the child exit with 1; the child's
// failure messages go to its standard output, which the death test does not
// show, so TOVE_FRESH_INLINE=1 runs the body in the test's own process
// instead (one case at a time, with --gtest_filter) to read them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "testing/ProcessExit.h"

#define IN_FRESH_PROCESS(...)                                 \
  do {                                                        \
    GTEST_FLAG_SET(death_test_style, "threadsafe");           \
    auto fresh_process_body = [&] { __VA_ARGS__; };           \
    if (std::getenv("TOVE_FRESH_INLINE") != nullptr) {        \
      fresh_process_body();                                   \
      break;                                                  \
    }                                                         \
    EXPECT_EXIT(                                              \
        {                                                     \
          fresh_process_body();                               \
          std::fflush(nullptr);                               \
          tove_testing::ExitProcessNow(                       \
              ::testing::Test::HasFailure() ? 1 : 0);         \
        },                                                    \
        ::testing::ExitedWithCode(0), "");                    \
  } while (0)
