// A broken property is a crash for the fuzzer: Fail(__LINE__) says which
// check of which harness broke, then aborts.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void Fail(int line, const char* file = __builtin_FILE()) {
  std::fprintf(stderr, "%s: check failed at line %d\n", file, line);
  std::abort();
}
