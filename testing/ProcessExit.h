// Ending a test's helper process at once: a death-test body, a forked child
// or a guardian that must not run the program's exit path (static
// destructors, atexit handlers, a parent's buffered output written twice).
// std::_Exit skips the coverage counters' exit handler too, so a coverage
// build (TOVE_COVERAGE) writes the counters first; elsewhere this is
// exactly std::_Exit.
#pragma once

#include <cstdlib>

#if defined(TOVE_COVERAGE)
extern "C" void __gcov_dump(void);
#endif

namespace tove_testing {

// Writes what the coverage counters have seen so far; nothing outside a
// coverage build. For a process about to replace itself with exec.
inline void FlushCoverage() {
#if defined(TOVE_COVERAGE)
  __gcov_dump();
#endif
}

// Ends the process with `code` at once, after FlushCoverage. Standard output
// is not flushed: a caller whose own output must appear flushes it first.
[[noreturn]] inline void ExitProcessNow(int code) {
  FlushCoverage();
  std::_Exit(code);
}

}  // namespace tove_testing
