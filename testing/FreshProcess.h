// Runs a test body in a fresh copy of the test program: the application
// object, the window class and the main application are process-wide and
// set once, so each case that builds an application starts from a clean
// process. Failures inside the body make the child exit with 1; the child's
// failure messages go to its standard output, which the death test does not
// show, so TOVE_FRESH_INLINE=1 runs the body in the test's own process
// instead (one case at a time, with --gtest_filter) to read them. The fresh
// process runs the whole test again up to the body, so its fixture makes
// folders of its own (TempGameFolder): they are removed as the body ends,
// since no destructor runs there.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "testing/ProcessExit.h"
#include "testing/TempGameFolder.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOVE_FRESH_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVE_FRESH_LEAK_CHECK 1
#endif
#endif
#if defined(TOVE_FRESH_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace tove_testing {

// The exit code of a fresh process whose body has ended: 1 when the body
// failed. The process ends without its exit path, where the sanitizer build
// would look for leaks, so the look happens here: what the body left
// unreachable is reported as at a program's end and fails the case (unless
// the leak check is switched off, ASAN_OPTIONS=detect_leaks=0).
inline int FreshProcessExitCode(bool failed) {
  int code = failed ? 1 : 0;
#if defined(TOVE_FRESH_LEAK_CHECK)
  if (__lsan_do_recoverable_leak_check() != 0) code = 1;
#endif
  return code;
}

}  // namespace tove_testing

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
          tove_testing::RemoveFoldersOfThisProcess();         \
          tove_testing::ExitProcessNow(                       \
              tove_testing::FreshProcessExitCode(             \
                  ::testing::Test::HasFailure()));            \
        },                                                    \
        ::testing::ExitedWithCode(0), "");                    \
  } while (0)
